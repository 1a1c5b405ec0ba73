# Run by CPack on the files staged for the Debian package, before it packs
# them: what Debian's policy asks of a package beyond what `cmake --install`
# puts in place. The program loses the .comment section that names the
# compilers (strip keeps it); the manual pages are compressed; the changelog
# is added, compressed, beside the copyright. gzip -n leaves the name and the
# time out of the files, so that the same sources make the same package.

set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")

function(tarvila_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}")
  endif()
endfunction()

tarvila_run("${CPACK_TARVILA_OBJCOPY}" --remove-section=.comment
            "${root}/${CPACK_TARVILA_BINDIR}/tarvila")

file(GLOB_RECURSE pages "${root}/${CPACK_TARVILA_MANDIR}/*.1")
foreach(page ${pages})
  tarvila_run(gzip -9n "${page}")
endforeach()

tarvila_run(gzip -9nc "${CPACK_TARVILA_CHANGELOG}"
            OUTPUT_FILE "${root}/${CPACK_TARVILA_DOCDIR}/changelog.gz")
