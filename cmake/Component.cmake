# tarvolo_component(<name> DIR <folder> [BACKING <subfolder>...]
#                   [LINK <targets>...] [PRIVATE_LINK <targets>...])
# A static library made of every source file directly in <folder> and in the
# platform backing subfolders chosen for this platform. Backing code is part
# of its component's library, so no two targets link each other; the include
# check of scripts/test keeps platform headers inside those subfolders.
function(tarvolo_component name)
  cmake_parse_arguments(ARG "" "DIR" "BACKING;LINK;PRIVATE_LINK" ${ARGN})
  set(patterns "${ARG_DIR}/*.cpp")
  foreach(backing IN LISTS ARG_BACKING)
    if(NOT IS_DIRECTORY "${ARG_DIR}/${backing}")
      message(FATAL_ERROR "${name}: no backing folder ${ARG_DIR}/${backing}")
    endif()
    list(APPEND patterns "${ARG_DIR}/${backing}/*.cpp")
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  if(NOT sources)
    # A component whose code has not landed yet: headers only.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}/source")
    if(ARG_LINK)
      target_link_libraries(${name} INTERFACE ${ARG_LINK})
    endif()
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/source")
  target_compile_options(${name} PRIVATE ${TARVOLO_WARNINGS})
  if(ARG_LINK)
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
  endif()
  if(ARG_PRIVATE_LINK)
    target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_LINK})
  endif()
endfunction()

# How long a test executable may take to list its tests when ctest starts.
# CMake's 5 seconds ran out on a busy machine, and ctest then ran nothing.
set(TARVOLO_DISCOVERY_TIMEOUT 300)

# tarvolo_tests(<name> DIR <folder> LINK <targets>...)
# One test executable per component, made of every *.cpp in <folder>.
function(tarvolo_tests name)
  cmake_parse_arguments(ARG "" "DIR" "LINK" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_compile_options(${name} PRIVATE ${TARVOLO_WARNINGS})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  target_link_libraries(${name} PRIVATE ${ARG_LINK} test_support GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${TARVOLO_DISCOVERY_TIMEOUT}
                       PROPERTIES ENVIRONMENT "TARVOLO_NONINTERACTIVE=1")
endfunction()
