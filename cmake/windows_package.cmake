# The Windows program's version resource and the zip that `make
# package-windows` gives out, included by CMakeLists.txt when cross-compiling.
# Both carry the project's version.

enable_language(RC)
configure_file(src/tarvila.rc.in tarvila.rc @ONLY)
target_sources(tarvila PRIVATE ${CMAKE_BINARY_DIR}/tarvila.rc)

# tarvila-<version>-win64.zip: one folder of that name holding the program,
# which needs no installing, a README for Windows users and the licence note,
# both with CR LF line ends for Notepad; the README, in Russian, is UTF-8 with
# a byte order mark, by which Notepad knows it.
configure_file(doc/windows/README.txt.in README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(doc/copyright LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
install(TARGETS tarvila RUNTIME DESTINATION .)
install(FILES ${CMAKE_BINARY_DIR}/README.txt ${CMAKE_BINARY_DIR}/LICENSE.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME tarvila)
set(CPACK_PACKAGE_FILE_NAME tarvila-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
# tarvila-<version>-win64.zip.sha256 beside it: a user checks the download
# with `certutil -hashfile <zip> SHA256`.
set(CPACK_PACKAGE_CHECKSUM SHA256)
include(CPack)
