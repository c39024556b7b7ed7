# Target shapes the folders of the program's logic share.

# tovra_folder_library(<folder> SOURCES <file>... BUILDS_ON <library>...):
# the static library `tovra_<folder>` of one folder of the program's logic.
# The folders are layers, configured from the bottom up (see the top
# CMakeLists.txt), and a library builds only on the libraries of folders below
# it: BUILDS_ON may name only libraries that exist already, and they are linked
# PUBLIC. Headers are named from the top of the tree ("config/page_store.h"),
# yet no library puts the top of the tree on the include path: each gives a
# folder of the build tree that holds a link to its own folder alone, so a
# file sees its own folder's headers and those of the libraries it builds on,
# and including a header of a folder above it fails to compile.
function(tovra_folder_library folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;BUILDS_ON")
  foreach(below IN LISTS arg_BUILDS_ON)
    if(NOT TARGET ${below})
      message(FATAL_ERROR "${folder}/ builds on ${below}, which is not the library of a folder below it")
    endif()
  endforeach()
  set(headers ${CMAKE_BINARY_DIR}/folder_headers/${folder})
  file(MAKE_DIRECTORY ${headers})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${headers}/${folder} SYMBOLIC)
  add_library(tovra_${folder} STATIC ${arg_SOURCES})
  target_include_directories(tovra_${folder} PUBLIC ${headers})
  target_link_libraries(tovra_${folder} PUBLIC ${arg_BUILDS_ON} PRIVATE tovra_warnings)
endfunction()

# `<folder>_tests`: one test executable over the folder's library, its cases
# registered as "<folder>.<case>" with the unit label. LINK names libraries
# beyond the folder's own; TIMEOUT is in seconds (30 by default).
function(tovra_unit_tests folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT" "SOURCES;LINK")
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 30)
  endif()
  add_executable(${folder}_tests ${arg_SOURCES})
  target_link_libraries(${folder}_tests PRIVATE tovra_${folder} ${arg_LINK} tovra_test_support tovra_warnings
    GTest::gtest_main)
  gtest_discover_tests(${folder}_tests TEST_PREFIX ${folder}.
    PROPERTIES LABELS unit TIMEOUT ${arg_TIMEOUT})
endfunction()

# A micro-benchmark program over the library of the folder it is made in.
function(tovra_benchmark name source)
  find_package(benchmark REQUIRED)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE tovra_${folder} tovra_warnings benchmark::benchmark)
endfunction()
