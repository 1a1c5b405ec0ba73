# What `cmake --install` puts in place on Linux, and the Debian package made
# of it (`make package`), included by CMakeLists.txt. The manual pages and the
# package carry the project's version.

# The program, its manual pages (English, and Russian for Russian locales),
# the users' README and the copyright.
include(GNUInstallDirs)
configure_file(doc/tarvila.1.in man/tarvila.1 @ONLY)
configure_file(doc/ru/tarvila.1.in man/ru/tarvila.1 @ONLY)
install(TARGETS tarvila RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/man/tarvila.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/man/ru/tarvila.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/ru/man1)
install(FILES doc/README doc/copyright DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tarvila)

# Who answers for the package: the name, and the address once the project has
# one. Without it lintian reports malformed-contact (README, "Install"), and
# the changelog is signed with an address of the reserved domain .invalid.
set(TARVILA_CONTACT_ADDRESS "" CACHE STRING "The address the package gives for its maintainer")
set(tarvila_contact_name "Tarvila developers")
if(TARVILA_CONTACT_ADDRESS)
  set(CPACK_PACKAGE_CONTACT "${tarvila_contact_name} <${TARVILA_CONTACT_ADDRESS}>")
  set(TARVILA_CHANGELOG_SIGNATURE "${CPACK_PACKAGE_CONTACT}")
else()
  set(CPACK_PACKAGE_CONTACT "${tarvila_contact_name}")
  set(TARVILA_CHANGELOG_SIGNATURE "${tarvila_contact_name} <no-address@tarvila.invalid>")
endif()
configure_file(doc/changelog.in changelog @ONLY)

# The package holds the same files, stripped, with what Debian's policy asks
# beyond an install: compressed manual pages and a changelog.gz, which
# cmake/debian_package_files.cmake adds to the staged files. Its dependencies
# are read from the program by dpkg-shlibdeps (dpkg-dev) when the package is
# made; nothing here needs it otherwise.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvila)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console database of cities")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "An interactive program that keeps a list of cities: the name, the\n"
  "telephone code, the year of foundation, the population and the area.\n"
  "Commands typed at a prompt add, delete, show, find and sort cities, save\n"
  "the list to a binary file and load it back, and export it as a text\n"
  "report. Questions and answers are in Russian; names are kept in the\n"
  "Windows-1251 encoding, so that database files are the same as those of\n"
  "the program for Windows.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# tarvila_<version>_amd64.deb.sha256 beside it, for `sha256sum -c`.
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_package_files.cmake)
# For that script: CPack hands it the variables named CPACK_*.
set(CPACK_TARVILA_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_TARVILA_CHANGELOG ${CMAKE_BINARY_DIR}/changelog)
set(CPACK_TARVILA_BINDIR ${CMAKE_INSTALL_BINDIR})
set(CPACK_TARVILA_MANDIR ${CMAKE_INSTALL_MANDIR})
set(CPACK_TARVILA_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/tarvila)
include(CPack)
