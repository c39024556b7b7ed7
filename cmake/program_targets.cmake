# Target shapes the folders of the program's logic share.

# `<folder>_tests`: one test executable over the program's library, its cases
# registered as "<folder>.<case>" with the unit label. LINK names libraries
# beyond the program's own; TIMEOUT is in seconds (30 by default).
function(tovra_unit_tests folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT" "SOURCES;LINK")
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 30)
  endif()
  add_executable(${folder}_tests ${arg_SOURCES})
  target_link_libraries(${folder}_tests PRIVATE tovra_app ${arg_LINK} tovra_test_support tovra_warnings
    GTest::gtest_main)
  gtest_discover_tests(${folder}_tests TEST_PREFIX ${folder}.
    PROPERTIES LABELS unit TIMEOUT ${arg_TIMEOUT})
endfunction()

# A micro-benchmark program over the program's library.
function(tovra_benchmark name source)
  find_package(benchmark REQUIRED)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE tovra_app tovra_warnings benchmark::benchmark)
endfunction()
