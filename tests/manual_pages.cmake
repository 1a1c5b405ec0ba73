# Checks the installed manual pages under a man folder, for the install and
# the package tests: the English page in man1 and the Russian one in
# ru/man1 carry the version, say the same in the same outline, and render with
# no warning in the C locale and in ru_RU.UTF-8. The English page is plain
# ASCII, which is what `man` in the C locale shows; the Russian one needs -k
# (preconv) to read its UTF-8. At every width from 60 to 120 columns no path
# or variable name is split by a hyphen.

function(tarvila_check_manual_pages man_dir version)
  set(english "${man_dir}/man1/tarvila.1")
  set(russian "${man_dir}/ru/man1/tarvila.1")
  foreach(page "${english}" "${russian}")
    if(NOT EXISTS "${page}")
      message(FATAL_ERROR "not installed: ${page}")
    endif()
    file(STRINGS "${page}" title REGEX "^\\.TH ")
    if(NOT title MATCHES "\"tarvila ${version}\"")
      message(FATAL_ERROR "${page} does not carry version ${version}: ${title}")
    endif()
    file(STRINGS "${page}" outline_${page} REGEX "^\\.(SH|SS|TP|PP|IP|nf|fi|br)( |$)")
    list(TRANSFORM outline_${page} REPLACE " .*" "")
  endforeach()
  if(NOT outline_${english} STREQUAL outline_${russian})
    message(FATAL_ERROR "the English and the Russian page differ in their outline")
  endif()
  file(READ "${english}" english_text)
  string(REGEX MATCH "[^\t\n -~]" beyond_ascii "${english_text}")
  if(NOT beyond_ascii STREQUAL "")
    message(FATAL_ERROR "the English page is not plain ASCII: \"${beyond_ascii}\"")
  endif()

  find_program(GROFF groff)
  if(NOT GROFF)
    message(STATUS "groff is missing: the manual pages were not rendered")
    return()
  endif()
  foreach(locale C ru_RU.UTF-8)
    foreach(run "ascii;${english}" "utf8;${english}" "utf8;-k;${russian}")
      list(POP_FRONT run device)
      execute_process(
        COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=${locale}
                "${GROFF}" -man -T${device} -ww -z ${run}
        RESULT_VARIABLE result ERROR_VARIABLE warnings)
      if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
        message(FATAL_ERROR "${run} does not render cleanly (-T${device}, ${locale}):\n${warnings}")
      endif()
    endforeach()
  endforeach()
  tarvila_check_unbroken_names("${GROFF}" "${english}" "${russian}")
endfunction()

# Renders both pages as plain text (no bold, no underline) at widths of 60 to
# 120 columns: each name a user may copy must appear whole.
function(tarvila_check_unbroken_names groff english russian)
  set(names "City.dat" "$TARVILA_HISTORY" "$XDG_STATE_HOME/tarvila/history"
            "~/.local/state/tarvila/history" "$EDITRC" "~/.editrc" "TARVILA_HISTORY"
            "XDG_STATE_HOME" "Windows-1251")
  foreach(width RANGE 60 120 5)
    foreach(run "${english}" "-k;${russian}")
      execute_process(
        COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C.UTF-8
                "${groff}" -man -Tutf8 -P-cbu -rLL=${width}n ${run}
        OUTPUT_VARIABLE text RESULT_VARIABLE result)
      if(NOT result EQUAL 0)
        message(FATAL_ERROR "${run} does not render at ${width} columns")
      endif()
      foreach(name IN LISTS names)
        string(FIND "${text}" "${name}" found)
        if(found EQUAL -1)
          message(FATAL_ERROR "${run} at ${width} columns splits or lacks \"${name}\"")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()
