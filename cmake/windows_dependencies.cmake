# The libraries of the Windows build, made for the target from Debian's
# sources: GoogleTest from the googletest package, Brotli from its source
# package (fetched into the build tree), nlohmann-json from its headers.
# Nothing here points the cross compiler at /usr/include, whose C library
# headers are Linux's.
set(deps_dir ${CMAKE_BINARY_DIR}/_deps)

# A folder of its own for each set of headers the cross build borrows.
function(tovra_header_folder name source)
  set(folder ${deps_dir}/include-${name})
  file(MAKE_DIRECTORY ${folder})
  if(NOT EXISTS ${folder}/${name})
    file(CREATE_LINK ${source} ${folder}/${name} SYMBOLIC)
  endif()
  set(${name}_include ${folder} PARENT_SCOPE)
endfunction()

if(NOT EXISTS /usr/include/nlohmann/json.hpp)
  message(FATAL_ERROR "nlohmann-json's headers are missing (Debian package nlohmann-json3-dev)")
endif()
tovra_header_folder(nlohmann /usr/include/nlohmann)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${nlohmann_include})

# ICU: the declarations only. Windows 10 (1903 and later) carries ICU's C API
# in its own icu.dll, under the plain names; the program loads it at run time.
if(NOT EXISTS /usr/include/unicode/uidna.h)
  message(FATAL_ERROR "ICU's headers are missing (Debian package libicu-dev)")
endif()
tovra_header_folder(unicode /usr/include/unicode)
add_library(tovra::icu INTERFACE IMPORTED GLOBAL)
target_include_directories(tovra::icu SYSTEM INTERFACE ${unicode_include})
target_compile_definitions(tovra::icu INTERFACE U_DISABLE_RENAMING=1 U_SHOW_CPLUSPLUS_API=0)

add_library(tovra::crypto INTERFACE IMPORTED GLOBAL)
target_link_libraries(tovra::crypto INTERFACE bcrypt)

# Brotli from Debian's source package, unpacked once per build tree.
include(${CMAKE_CURRENT_LIST_DIR}/debian_source.cmake)
tovra_debian_source(brotli brotli_dir)
file(GLOB brotli_common ${brotli_dir}/c/common/*.c)
file(GLOB brotli_dec ${brotli_dir}/c/dec/*.c)
file(GLOB brotli_enc ${brotli_dir}/c/enc/*.c)
add_library(tovra_brotli_common STATIC ${brotli_common})
target_include_directories(tovra_brotli_common SYSTEM PUBLIC ${brotli_dir}/c/include)
add_library(tovra_brotli_dec STATIC ${brotli_dec})
target_link_libraries(tovra_brotli_dec PUBLIC tovra_brotli_common)
add_library(tovra_brotli_enc STATIC ${brotli_enc})
target_link_libraries(tovra_brotli_enc PUBLIC tovra_brotli_common)
add_library(tovra::brotli_dec ALIAS tovra_brotli_dec)
add_library(tovra::brotli_enc ALIAS tovra_brotli_enc)

if(TOVRA_TESTS)
  if(NOT EXISTS /usr/src/googletest/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest's sources are missing (Debian package googletest)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${deps_dir}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # GoogleTest's own build names its targets GTest::gtest, GTest::gmock, ...
endif()

# The Wine prefix the tests run in, made now rather than by the first test
# listing during the build.
if(TOVRA_TESTS AND CMAKE_CROSSCOMPILING_EMULATOR AND NOT EXISTS ${CMAKE_BINARY_DIR}/wine/prefix/system.reg)
  message(STATUS "Creating the Wine prefix for the tests")
  execute_process(COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} cmd.exe /c exit 0 RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(WARNING "Wine could not run a program in ${CMAKE_BINARY_DIR}/wine/prefix (status ${status})")
  endif()
endif()
