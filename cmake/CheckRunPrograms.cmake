# Fails unless the target that scripts/run builds brings every program a game
# folder needs: the program, write_game and each renderer library.
#   cmake -DNINJA=<ninja> -DBUILD=<build folder> -DRUN=<scripts/run>
#         "-DFILES=<file>;<file>..." -P CheckRunPrograms.cmake
file(READ "${RUN}" run)
if(NOT run MATCHES "cmake --build \"\\$build\" --target ([^\n]+)")
  message(FATAL_ERROR "${RUN}: builds no target")
endif()
string(REPLACE " " ";" targets "${CMAKE_MATCH_1}")
execute_process(COMMAND "${NINJA}" -C "${BUILD}" -t query ${targets}
                OUTPUT_VARIABLE built RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${RUN} builds ${targets}, which this build does not know")
endif()
foreach(needed IN LISTS FILES)
  file(RELATIVE_PATH relative "${BUILD}" "${needed}")
  string(FIND "${built}" "    ${relative}\n" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "${RUN} does not build ${relative}:\n${built}")
  endif()
endforeach()
