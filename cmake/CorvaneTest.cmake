# corvane_add_test(<name> [NO_LEAK_CHECK] LIBS <targets...>)
# One test program per subsystem or layer: every *_test.cpp in the calling
# directory is compiled into it, so adding a test file needs no list edit.
# NO_LEAK_CHECK turns LeakSanitizer off for programs that open GL (Mesa leaks on
# unload). Tests find their fixtures through CORVANE_TEST_DATA.
function(corvane_add_test name)
  cmake_parse_arguments(ARG "NO_LEAK_CHECK" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  # One variable per property: gtest_discover_tests splits a list value into
  # separate arguments, which would drop all but the first variable.
  set(properties ENVIRONMENT "CORVANE_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/data")
  if(ARG_NO_LEAK_CHECK)
    list(APPEND properties ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=set:detect_leaks=0")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    PROPERTIES ${properties})
endfunction()
