# Installs the build into a fresh prefix and checks what lands there: the
# program, its manual pages, which must render without a warning, the README
# and the copyright.
# Called with -DBUILD_DIR, -DPREFIX, -DBINDIR, -DMANDIR, -DDOCDIR and -DVERSION.
include("${CMAKE_CURRENT_LIST_DIR}/manual_pages.cmake")

file(REMOVE_RECURSE "${PREFIX}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(path "${PREFIX}/${BINDIR}/tarvila" "${PREFIX}/${DOCDIR}/README"
             "${PREFIX}/${DOCDIR}/copyright")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
tarvila_check_manual_pages("${PREFIX}/${MANDIR}" "${VERSION}")
file(REMOVE_RECURSE "${PREFIX}")
