# The POSIX program and its tests, included by CMakeLists.txt for every build
# but the Windows one: its platform files, the line editor, how it is linked
# and hardened, and its unit, end-to-end, terminal, install and package tests.

target_sources(tarvila_core PRIVATE
  src/terminal/candidate_columns.cpp
  src/platform/command_line_posix.cpp
  src/terminal/completion.cpp
  src/platform/descriptors_posix.cpp
  src/platform/encoding_iconv.cpp
  src/files/extended_attributes_posix.cpp
  src/files/files_posix.cpp
  src/files/file_system_identity_posix.cpp
  src/files/folders_posix.cpp
  src/terminal/history_file_posix.cpp
  src/platform/interruptible_waits_posix.cpp
  src/terminal/key_reader.cpp
  src/terminal/key_sequences.cpp
  src/platform/memory_posix.cpp
  src/terminal/pager_posix.cpp
  src/platform/process_posix.cpp
  src/files/removal_on_signal_posix.cpp
  src/platform/streams_posix.cpp
  src/platform/system_posix.cpp
  src/platform/text_case_posix.cpp
  src/terminal/typed_text_posix.cpp
  src/platform/unique_fd_posix.cpp
  src/files/whole_file_posix.cpp
  src/terminal/line_editing_posix.cpp
  src/terminal/users_terminal_posix.cpp
)
if(TARVILA_LINE_EDITING)
  target_sources(tarvila_core PRIVATE
    src/terminal/editor_settings.cpp
    src/terminal/line_editor_libedit.cpp
    src/terminal/terminal_signals.cpp)
  target_include_directories(tarvila_core PRIVATE ${LIBEDIT_INCLUDE_DIR})
  target_link_libraries(tarvila_core PRIVATE ${LIBEDIT_LIBRARY})
else()
  target_sources(tarvila_core PRIVATE src/terminal/line_editor_none.cpp)
endif()
# Without two shared libraries to map and relocate the program starts about
# half a millisecond sooner. The instrumented builds keep them shared.
if(NOT TARVILA_SANITIZE AND NOT TARVILA_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_link_options(tarvila PRIVATE -static-libstdc++ -static-libgcc)
endif()
# The program is hardened as Debian builds its packages: string and memory
# functions that check their bounds where the compiler optimizes (without
# optimizing the headers warn instead), and relocations resolved at start
# and then made read-only. The instrumented builds bring checks of their
# own; the tests, whose fixtures call the system without checking every
# result, are built without.
if(NOT TARVILA_SANITIZE AND NOT TARVILA_FUZZ)
  set(tarvila_fortify $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  target_compile_definitions(tarvila_core PRIVATE ${tarvila_fortify})
  target_compile_definitions(tarvila PRIVATE ${tarvila_fortify})
  target_link_options(tarvila PRIVATE LINKER:-z,relro LINKER:-z,now)
endif()

if(BUILD_TESTING)
  enable_testing()
  include(GoogleTest)

  add_executable(tarvila_tests ${tarvila_unit_tests}
    tests/abrupt_end_posix.cpp
    tests/completion_test.cpp
    tests/files_posix_test.cpp
    tests/folders_posix_test.cpp
    tests/interrupt_key_posix.cpp
    tests/interruptible_waits_posix_test.cpp
    tests/key_reader_test.cpp
    tests/key_sequences_test.cpp
    tests/pager_posix_test.cpp
    tests/file_replacement_test.cpp
    tests/history_file_test.cpp
    tests/removal_on_signal_posix_test.cpp
    tests/signals_held_posix_test.cpp
    tests/system_test.cpp
    tests/typed_text_test.cpp
    tests/unique_fd_posix_test.cpp
    tests/whole_file_posix_test.cpp
  )
  if(TARVILA_LINE_EDITING)
    target_sources(tarvila_tests PRIVATE tests/editor_settings_test.cpp)
    target_include_directories(tarvila_tests PRIVATE ${LIBEDIT_INCLUDE_DIR})
  endif()
  target_include_directories(tarvila_tests PRIVATE tests)
  target_compile_definitions(tarvila_tests PRIVATE TARVILA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_link_libraries(tarvila_tests PRIVATE tarvila_core GTest::gmock GTest::gtest_main)
  gtest_discover_tests(tarvila_tests DISCOVERY_TIMEOUT 60)

  # End-to-end tests run the real binary as a child process.
  add_executable(tarvila_e2e_tests
    tests/scratch_directory.cpp
    tests/e2e/child_process.cpp
    tests/e2e/held_lock.cpp
    tests/e2e/program_under_test.cpp
    tests/e2e/console_e2e_test.cpp
    tests/e2e/cities_e2e_test.cpp
    tests/e2e/storage_e2e_test.cpp
    tests/e2e/faults_e2e_test.cpp
    tests/e2e/journal_e2e_test.cpp
    tests/e2e/process_e2e_test.cpp
    tests/e2e/csv_e2e_test.cpp
    tests/e2e/file_names_e2e_test.cpp
  )
  target_include_directories(tarvila_e2e_tests PRIVATE tests)
  target_compile_definitions(tarvila_e2e_tests PRIVATE TARVILA_BINARY="$<TARGET_FILE:tarvila>"
    TARVILA_VERSION="${PROJECT_VERSION}")
  target_link_libraries(tarvila_e2e_tests PRIVATE GTest::gmock GTest::gtest_main)
  add_dependencies(tarvila_e2e_tests tarvila)
  gtest_discover_tests(tarvila_e2e_tests DISCOVERY_TIMEOUT 60)

  # The program on a terminal, driven through tmux; skipped where tmux is
  # missing or the build has no line editing.
  add_executable(tarvila_terminal_tests
    tests/scratch_directory.cpp
    tests/e2e/child_process.cpp
    tests/e2e/program_under_test.cpp
    tests/e2e/terminal_session.cpp
    tests/e2e/terminal_e2e_test.cpp
    tests/e2e/terminal_names_e2e_test.cpp
    tests/e2e/terminal_pager_e2e_test.cpp
  )
  target_include_directories(tarvila_terminal_tests PRIVATE tests)
  target_compile_definitions(tarvila_terminal_tests PRIVATE
    TARVILA_BINARY="$<TARGET_FILE:tarvila>"
    TARVILA_LINE_EDITING_BUILT=$<BOOL:${TARVILA_LINE_EDITING}>)
  target_link_libraries(tarvila_terminal_tests PRIVATE GTest::gmock GTest::gtest_main)
  add_dependencies(tarvila_terminal_tests tarvila)
  gtest_discover_tests(tarvila_terminal_tests DISCOVERY_TIMEOUT 60)

  # Where `cmake --install` puts each file, as the install test expects it.
  include(GNUInstallDirs)
  add_test(NAME Install.PlacesTheProgramAndItsManualPages
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
      -DPREFIX=${CMAKE_BINARY_DIR}/install-check -DBINDIR=${CMAKE_INSTALL_BINDIR}
      -DMANDIR=${CMAKE_INSTALL_MANDIR} -DDOCDIR=${CMAKE_INSTALL_DATAROOTDIR}/doc/tarvila
      -DVERSION=${PROJECT_VERSION} -P ${CMAKE_SOURCE_DIR}/tests/install_check.cmake)
  # Makes the Debian package in a folder of its own, unpacks it and runs what
  # it holds; skipped, saying why, where dpkg-deb or dpkg-shlibdeps is missing.
  add_test(NAME Package.HoldsAWorkingProgramAndItsManualPages
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
      -DWORK_DIR=${CMAKE_BINARY_DIR}/package-check -DVERSION=${PROJECT_VERSION}
      -P ${CMAKE_SOURCE_DIR}/tests/package_check.cmake)
  set_tests_properties(Package.HoldsAWorkingProgramAndItsManualPages PROPERTIES
    SKIP_REGULAR_EXPRESSION "SKIPPED:")
  # The spreadsheet CSV through a real LibreOffice and back; it takes most of a
  # minute, so it runs only with TARVILA_LIBREOFFICE_TESTS=1, as CI runs it,
  # and says SKIPPED otherwise.
  add_test(NAME LibreOffice.SpreadsheetCsvRoundTripKeepsEveryByte
    COMMAND ${CMAKE_SOURCE_DIR}/tests/libreoffice/round_trip.sh $<TARGET_FILE:tarvila>)
  set_tests_properties(LibreOffice.SpreadsheetCsvRoundTripKeepsEveryByte PROPERTIES
    SKIP_REGULAR_EXPRESSION "SKIPPED:" LABELS libreoffice TIMEOUT 900)
endif()
