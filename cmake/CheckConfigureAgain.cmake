# cmake -DSOURCE=<project> -DCACHE=<third-party cache> -DGENERATOR=<name>
#       -DC_COMPILER=<cc> -DCXX_COMPILER=<c++> -P CheckConfigureAgain.cmake
# Configures SOURCE in a new temporary folder, twice, and fails when the
# second configure changes the time stamp of any file in the third-party
# output folder: a moved patched header recompiles Box2D or Lua and every
# file that includes it at the next build.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND mktemp -d -t tarvolo_configure_again.XXXXXX
                OUTPUT_VARIABLE folder OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT IS_DIRECTORY "${folder}")
  message(FATAL_ERROR "no temporary folder")
endif()

function(configure_once)
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${folder}" -G "${GENERATOR}"
                          -DCMAKE_BUILD_TYPE=Release -DTARVOLO_TESTS=OFF
                          "-DTARVOLO_THIRD_PARTY_CACHE=${CACHE}"
                          "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
                  OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    file(REMOVE_RECURSE "${folder}")
    message(FATAL_ERROR "configuring failed:\n${output}")
  endif()
endfunction()

# One line per file: its modification time in nanoseconds and its name.
function(stamps var)
  execute_process(COMMAND find "${folder}/third_party" -type f -printf "%T@ %P\n"
                  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR listing STREQUAL "")
    file(REMOVE_RECURSE "${folder}")
    message(FATAL_ERROR "no files in ${folder}/third_party")
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  list(SORT lines)
  set(${var} "${lines}" PARENT_SCOPE)
endfunction()

configure_once()
stamps(before)
# Past the file system's time stamp granularity, so that a rewrite shows.
execute_process(COMMAND "${CMAKE_COMMAND}" -E sleep 0.05)
configure_once()
stamps(after)
file(REMOVE_RECURSE "${folder}")

set(moved)
foreach(line IN LISTS after)
  if(NOT line IN_LIST before)
    list(APPEND moved "${line}")
  endif()
endforeach()
list(LENGTH before count)
if(moved)
  list(JOIN moved "\n  " text)
  message(FATAL_ERROR "configuring again wrote these files anew:\n  ${text}")
endif()
message(STATUS "configuring again left all ${count} third-party files as they were")
