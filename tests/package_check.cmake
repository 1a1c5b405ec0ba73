# Makes the Debian package, unpacks it with dpkg-deb into a fresh folder, and
# checks what it holds: its name, version and computed dependencies, a short
# session of the unpacked program, its compressed manual pages, the README,
# the copyright and the changelog. The version of the package, of its file
# name, of the changelog, of the program's --version and of both manual pages
# must all be the project's.
# Called with -DBUILD_DIR, -DWORK_DIR and -DVERSION; prints "SKIPPED: ..."
# where the Debian tools are missing.
include("${CMAKE_CURRENT_LIST_DIR}/manual_pages.cmake")

foreach(tool dpkg-deb dpkg-shlibdeps)
  unset(tool_path)
  find_program(tool_path ${tool} NO_CACHE)
  if(NOT tool_path)
    message(STATUS "SKIPPED: ${tool} is missing (apt-get install dpkg-dev)")
    return()
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/session")
execute_process(
  COMMAND cpack --config "${BUILD_DIR}/CPackConfig.cmake" -B "${WORK_DIR}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${output}")
endif()
set(package "${WORK_DIR}/tarvila_${VERSION}_amd64.deb")
if(NOT EXISTS "${package}")
  file(GLOB made "${WORK_DIR}/*.deb")
  message(FATAL_ERROR "no ${package}; made: ${made}")
endif()

# The checksum beside it, as `sha256sum -c` reads it.
file(SHA256 "${package}" sum)
if(NOT EXISTS "${package}.sha256")
  message(FATAL_ERROR "no ${package}.sha256")
endif()
file(READ "${package}.sha256" sum_line)
if(NOT sum_line STREQUAL "${sum}  tarvila_${VERSION}_amd64.deb\n")
  message(FATAL_ERROR "${package}.sha256 says \"${sum_line}\", not the package's ${sum}")
endif()

execute_process(COMMAND dpkg-deb -f "${package}" Version OUTPUT_VARIABLE package_version)
if(NOT package_version STREQUAL "${VERSION}\n")
  message(FATAL_ERROR "the package's Version is ${package_version}, not ${VERSION}")
endif()
execute_process(COMMAND dpkg-deb -f "${package}" Depends OUTPUT_VARIABLE depends)
if(NOT depends MATCHES "libedit2 " OR NOT depends MATCHES "libc6 ")
  message(FATAL_ERROR "the dependencies lack libedit2 or libc6: ${depends}")
endif()

set(root "${WORK_DIR}/root")
execute_process(COMMAND dpkg-deb -x "${package}" "${root}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -x failed")
endif()
foreach(path usr/share/doc/tarvila/README usr/share/doc/tarvila/copyright
             usr/share/doc/tarvila/changelog.gz)
  if(NOT EXISTS "${root}/${path}")
    message(FATAL_ERROR "not in the package: ${path}")
  endif()
endforeach()

# Compressed files, read through gzip, which every Debian system has.
function(tarvila_gunzip compressed plain)
  execute_process(COMMAND gzip -dc "${compressed}" OUTPUT_FILE "${plain}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip -dc ${compressed} failed")
  endif()
endfunction()

tarvila_gunzip("${root}/usr/share/doc/tarvila/changelog.gz" "${WORK_DIR}/changelog")
file(STRINGS "${WORK_DIR}/changelog" latest LIMIT_COUNT 1)
if(NOT latest MATCHES "^tarvila \\(${VERSION}\\) ")
  message(FATAL_ERROR "the changelog's latest entry is not version ${VERSION}: ${latest}")
endif()

# The unpacked program: its version, then a short session in a folder of its
# own that adds a city, saves it, loads it back and shows it.
set(program "${root}/usr/bin/tarvila")
execute_process(COMMAND "${program}" --version OUTPUT_VARIABLE version_line RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT version_line STREQUAL "tarvila ${VERSION}\n")
  message(FATAL_ERROR "--version gave ${result}: ${version_line}")
endif()
file(WRITE "${WORK_DIR}/input" "add\nTver\n4822\n1135\n424\n152\nsave\nclear\nда\nread\nprint\nexit\n")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C.UTF-8 "${program}"
  INPUT_FILE "${WORK_DIR}/input" WORKING_DIRECTORY "${WORK_DIR}/session"
  OUTPUT_VARIABLE dialogue ERROR_VARIABLE errors RESULT_VARIABLE result)
# execute_process hands CR LF over as a line feed.
string(FIND "${dialogue}" "1. Tver\n  Тел.код: 4822\n" shown)
if(NOT result EQUAL 0 OR NOT errors STREQUAL "" OR shown EQUAL -1
   OR NOT EXISTS "${WORK_DIR}/session/City.dat")
  message(FATAL_ERROR "the session went wrong (status ${result}):\n${dialogue}\n${errors}")
endif()

set(pages "${WORK_DIR}/man")
foreach(page man1/tarvila.1 ru/man1/tarvila.1)
  get_filename_component(folder "${pages}/${page}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  tarvila_gunzip("${root}/usr/share/man/${page}.gz" "${pages}/${page}")
endforeach()
tarvila_check_manual_pages("${pages}" "${VERSION}")
file(REMOVE_RECURSE "${WORK_DIR}")
