# Installs the build into a fresh prefix and checks what lands there: the
# program and its manual page, which must render without a warning.
# Called with -DBUILD_DIR, -DPREFIX, -DBINDIR and -DMANDIR.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(page "${PREFIX}/${MANDIR}/man1/tarvila.1")
foreach(path "${PREFIX}/${BINDIR}/tarvila" "${page}")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()

find_program(GROFF groff)
if(GROFF)
  execute_process(
    COMMAND "${GROFF}" -k -man -Tutf8 -ww -z "${page}"
    RESULT_VARIABLE result ERROR_VARIABLE warnings)
  if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "the manual page does not render cleanly:\n${warnings}")
  endif()
else()
  message(STATUS "groff is missing: the manual page was not rendered")
endif()
file(REMOVE_RECURSE "${PREFIX}")
