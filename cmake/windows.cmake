# The Windows program and its unit tests, included by CMakeLists.txt when
# cross-compiling with cmake/mingw-w64-x86_64.cmake. tools/windows_tests.sh
# sets wine up and runs them, in one process, with the end-to-end suite: they
# are no CTest tests, as wine must be started first and every test program
# needs a pipe for its standard input.

target_sources(tarvila_core PRIVATE
  src/platform/code_pages_windows.cpp
  src/platform/command_line_windows.cpp
  src/platform/console_control_windows.cpp
  src/platform/console_streams_windows.cpp
  src/platform/encoding_windows.cpp
  src/files/file_identity_windows.cpp
  src/files/file_locks_windows.cpp
  src/files/files_windows.cpp
  src/platform/handles_windows.cpp
  src/platform/interruptible_waits_windows.cpp
  src/terminal/line_editor_none.cpp
  src/platform/memory_windows.cpp
  src/platform/process_windows.cpp
  src/terminal/line_editing_windows.cpp
  src/terminal/pager_windows.cpp
  src/files/removal_on_close_windows.cpp
  src/platform/streams_windows.cpp
  src/platform/system_windows.cpp
  src/platform/text_case_windows.cpp
)
# Unicode names for the Windows calls, and nothing of windows.h that is not needed.
target_compile_definitions(tarvila_core PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
# The command line's own UTF-16 words (CommandLineToArgvW).
target_link_libraries(tarvila_core PUBLIC shell32)

# The .exe must run where no mingw-w64 libraries are installed.
add_link_options(-static)
target_link_libraries(tarvila PRIVATE -static)

if(BUILD_TESTING)
  # GoogleTest built from Debian's source package (googletest), for the target.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(${TARVILA_GOOGLETEST_SOURCE} googletest EXCLUDE_FROM_ALL SYSTEM)

  add_executable(tarvila_tests ${tarvila_unit_tests}
    tests/abrupt_end_windows.cpp
    tests/console_windows_test.cpp
    tests/files_windows_test.cpp
    tests/handles_windows_test.cpp
    tests/interrupt_key_windows.cpp
    tests/storage_windows_test.cpp
    tests/streams_windows_test.cpp
    tests/system_windows_test.cpp
  )
  target_include_directories(tarvila_tests PRIVATE tests)
  target_compile_definitions(tarvila_tests PRIVATE TARVILA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_link_libraries(tarvila_tests PRIVATE tarvila_core gmock gtest_main)
  # A test runs the program itself, from beside the tests, and a pager of
  # its own, as wine has no more.com.
  add_executable(tarvila_pager_stand_in tests/pager_stand_in_windows.cpp)
  add_dependencies(tarvila_tests tarvila tarvila_pager_stand_in)
endif()
