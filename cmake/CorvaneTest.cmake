# corvane_add_test(<name> [NO_LEAK_CHECK] [RESOURCE_LOCK <lock>] LIBS <targets...>)
# One test program per subsystem or layer: every *_test.cpp in the calling
# directory is compiled into it, so adding a test file needs no list edit.
# NO_LEAK_CHECK turns LeakSanitizer off for programs that open GL (Mesa leaks on
# unload). RESOURCE_LOCK keeps the program's tests from running while another
# test that takes the same lock runs (CORVANE_QUERY_PORTS_LOCK: the game-list query
# ports 3046 to 3145). Tests find their fixtures through CORVANE_TEST_DATA.
set(CORVANE_QUERY_PORTS_LOCK corvane_query_ports)
function(corvane_add_test name)
  cmake_parse_arguments(ARG "NO_LEAK_CHECK" "RESOURCE_LOCK" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  _corvane_test_program(${name} "${sources}" "${ARG_LIBS}" "${ARG_NO_LEAK_CHECK}" "" "${ARG_RESOURCE_LOCK}")
endfunction()

# add_game_test(<name> [NO_LEAK_CHECK] [LABEL <label>] [RESOURCE_LOCK <lock>]
#               [SOURCES <files...>] [REAL <units...>] [FAKE <units...>] [LIBS <targets...>])
# A test program of game code. Every game unit it touches is named either REAL
# (the unit's own code) or FAKE (its recording fake under tests/fakes), never
# both; the units are filed with corvane_game_unit. SOURCES defaults to every
# *_test.cpp of the calling directory. LABEL gives every test of the program a
# ctest label (ctest -L <label>).
function(add_game_test name)
  cmake_parse_arguments(ARG "NO_LEAK_CHECK" "LABEL;RESOURCE_LOCK" "SOURCES;REAL;FAKE;LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  endif()
  corvane_unit_libraries(libs ${name} REAL ${ARG_REAL} FAKE ${ARG_FAKE})
  _corvane_test_program(${name} "${ARG_SOURCES}" "${libs};${ARG_LIBS}" "${ARG_NO_LEAK_CHECK}" "${ARG_LABEL}"
    "${ARG_RESOURCE_LOCK}")
endfunction()

# Optimised builds compile the test programs' own files unoptimised: test
# files are most of what a build compiles, and -O0 compiles them in 14% less
# time than -Og and a third less than -O1; the tests spend their time in the code
# under test, which keeps the build's optimisation.
set(_corvane_test_optimisation $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O0>)

# GoogleTest, GoogleMock and the standard headers most tests include are
# compiled once per build into a precompiled header that every test program
# reuses: parsing them took about 40% of compiling a test file with clang and
# a fifth with GCC. The target compiles with the flags every test program
# shares; a program's own definitions and include directories come on top.
corvane_add_pch(corvane_test_pch
  <gmock/gmock.h> <gtest/gtest.h>
  <algorithm> <array> <cmath> <cstdint> <cstring> <filesystem> <fstream> <functional> <limits>
  <map> <memory> <set> <sstream> <stdexcept> <string> <string_view> <vector>)
target_link_libraries(corvane_test_pch PRIVATE GTest::gtest GTest::gmock)
target_compile_options(corvane_test_pch PRIVATE ${_corvane_test_optimisation})

# Compiles a test program's own files as every test program's are: the test
# optimisation and the shared precompiled header.
function(corvane_compile_as_test name)
  target_compile_options(${name} PRIVATE ${_corvane_test_optimisation})
  target_precompile_headers(${name} REUSE_FROM corvane_test_pch)
endfunction()

# no_leak_check: TRUE turns LeakSanitizer off for the program; an optional
# fifth argument is a label for its tests, an optional sixth a resource lock.
function(_corvane_test_program name sources libs no_leak_check)
  add_executable(${name} ${sources})
  # A test program's files share most of their headers and the test framework's
  # code: in a unity build they are compiled as one unit, whatever their number.
  set_target_properties(${name} PROPERTIES UNITY_BUILD_BATCH_SIZE 0)
  target_link_libraries(${name} PRIVATE ${libs} GTest::gtest GTest::gtest_main GTest::gmock)
  corvane_compile_as_test(${name})
  set(properties ENVIRONMENT "CORVANE_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/data")
  if(no_leak_check)
    list(APPEND properties ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=set:detect_leaks=0")
  endif()
  # ARGV4 outside ARGC would be the caller's own fifth argument: test ARGC first.
  if(ARGC GREATER 4 AND ARGV4)
    list(APPEND properties LABELS ${ARGV4})
  endif()
  if(ARGC GREATER 5 AND ARGV5)
    list(APPEND properties RESOURCE_LOCK ${ARGV5})
  endif()
  # Each program runs as one ctest test: starting a process that loads the
  # windowing, sound and GL libraries costs a good part of a typical case's time
  # (a sanitized one more), which over some thousands of cases was minutes of a
  # two-core CI run. The program's output still names every failing case, and
  # --gtest_filter picks cases when it is run by hand.
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  set_tests_properties(${name} PROPERTIES ${properties})
endfunction()
