# The configure summary, included at the end of CMakeLists.txt: one line per
# optional piece of the build, saying whether it is in and, if not, why.

# Sets `out` to "<what> found" or "<what> not found (<how to get it>)".
function(tarvila_presence out what found how)
  if(found)
    set(${out} "${what} found" PARENT_SCOPE)
  else()
    set(${out} "${what} not found (${how})" PARENT_SCOPE)
  endif()
endfunction()

# Sets `out` to "on (<what>)" or "off (<why>)".
function(tarvila_switch out enabled what found option_name how)
  if(enabled)
    set(${out} "on (${what})" PARENT_SCOPE)
  elseif(NOT found)
    set(${out} "off (${how})" PARENT_SCOPE)
  else()
    set(${out} "off (${option_name}=OFF)" PARENT_SCOPE)
  endif()
endfunction()

tarvila_switch(tests_line "${BUILD_TESTING}" GoogleTest "${googletest_found}" BUILD_TESTING
  "GoogleTest not found: apt-get install libgtest-dev libgmock-dev")
if(TARVILA_WERROR)
  set(werror_line on)
else()
  set(werror_line off)
endif()

message(STATUS "Tarvila ${CMAKE_BUILD_TYPE} build, optional pieces:")
message(STATUS "  tests: ${tests_line}")
message(STATUS "  warnings as errors: ${werror_line}")

if(WIN32)
  message(STATUS "  line editing: the Windows console's own")
else()
  tarvila_switch(editing_line "${TARVILA_LINE_EDITING}" libedit "${libedit_found}"
    TARVILA_LINE_EDITING "libedit not found: apt-get install libedit-dev")
  message(STATUS "  line editing: ${editing_line}")

  find_program(TARVILA_TMUX tmux)
  tarvila_presence(tmux_line tmux "${TARVILA_TMUX}" "apt-get install tmux; the terminal tests skip")
  message(STATUS "  terminal tests: ${tmux_line}")

  # What tools/windows_tests.sh needs to build the Windows program and run its
  # tests under wine; it says the same when it skips them.
  find_program(TARVILA_MINGW_CXX x86_64-w64-mingw32-g++-posix)
  find_program(TARVILA_WINE wine)
  tarvila_presence(mingw_line "cross compiler" "${TARVILA_MINGW_CXX}"
    "apt-get install --no-install-recommends g++-mingw-w64-x86-64-posix")
  tarvila_presence(wine_line wine "${TARVILA_WINE}" "apt-get install --no-install-recommends wine wine64")
  if(EXISTS /usr/src/googletest/CMakeLists.txt)
    set(googletest_source_found ON)
  else()
    set(googletest_source_found OFF)
  endif()
  tarvila_presence(googletest_source_line "GoogleTest source" "${googletest_source_found}"
    "apt-get install googletest")
  message(STATUS "  Windows tests: ${mingw_line}, ${wine_line}, ${googletest_source_line}")

  find_program(TARVILA_HYPERFINE hyperfine)
  find_program(TARVILA_SQLITE3 sqlite3)
  tarvila_presence(benchmark_line "Google Benchmark" "${benchmark_FOUND}" "apt-get install libbenchmark-dev")
  tarvila_presence(hyperfine_line hyperfine "${TARVILA_HYPERFINE}" "apt-get install hyperfine")
  tarvila_presence(sqlite_line sqlite3 "${TARVILA_SQLITE3}" "apt-get install sqlite3")
  message(STATUS "  benchmarks: ${benchmark_line}, ${hyperfine_line}, ${sqlite_line}")
endif()
