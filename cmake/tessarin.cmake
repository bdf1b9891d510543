# One static library per top folder, its sources found by glob so that a new
# file needs no edit here. A folder without sources yet makes no library.
set(TESSARIN_GAME_LIBRARIES "" CACHE INTERNAL "")

function(tessarin_library name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  set(deps "")
  foreach(dep ${ARGN})
    if(TARGET ${dep})
      list(APPEND deps ${dep})
    endif()
  endforeach()
  if(deps)
    target_link_libraries(${name} PUBLIC ${deps})
  endif()
  set(TESSARIN_GAME_LIBRARIES ${TESSARIN_GAME_LIBRARIES} ${name} CACHE INTERNAL "")
endfunction()

# How the tests' own code compiles: GoogleTest's headers, most of a test
# file's compile time, parsed once; on Windows unoptimised, as
# the Linux tests are: optimising them tripled the Windows tree's cost (the
# libraries, the program's own, stay Release).
function(tessarin_test_compile name)
  if(name STREQUAL tessarin_test_support)
    target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h> <string> <vector>)
  else()
    # One header for all: each of its builds costs as much as a test file.
    target_precompile_headers(${name} REUSE_FROM tessarin_test_support)
  endif()
  if(WIN32)
    target_compile_options(${name} PRIVATE -O0)
  endif()
endfunction()

# A test executable per folder under tests/. CI runs each GoogleTest case in
# a fresh process of its own (scripts/run-cases.py), so that the machine's
# globals never leak between cases; ctest lists them too, labelled gtest,
# for a run of one by hand.
function(tessarin_test_folder name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE tessarin_test_support ${ARGN} GTest::gtest GTest::gmock)
  tessarin_test_compile(${name})
  # On Windows the cases are listed when ctest starts, under Wine and the
  # wine server that the test run holds, not in the build.
  set(mode "")
  if(WIN32)
    set(mode DISCOVERY_MODE PRE_TEST)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 ${mode}
    PROPERTIES LABELS gtest ENVIRONMENT "TESSARIN_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()
