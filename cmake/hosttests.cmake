# Host unit tests: GoogleTest from Debian (libgtest-dev), run natively by ctest.
find_package(GTest REQUIRED)
include(GoogleTest)

# add_host_test(NAME SOURCES ... [LIBS ...])
function(add_host_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
  gtest_discover_tests(${name})
endfunction()
