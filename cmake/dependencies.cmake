# The libraries the program uses, under names of its own, so that the folders
# link the same targets on every platform:
#   tovra::brotli_dec, tovra::brotli_enc  Brotli
#   tovra::icu                            ICU's C API (headers; linked on Linux,
#                                         loaded from the system at run time on Windows)
#   tovra::crypto                         SHA-256 and the random generator
#   nlohmann_json::nlohmann_json, GTest::gtest, GTest::gtest_main, GTest::gmock
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows_dependencies.cmake)
  return()
endif()

find_package(PkgConfig REQUIRED)
pkg_check_modules(BROTLI_DEC REQUIRED IMPORTED_TARGET GLOBAL libbrotlidec)
pkg_check_modules(BROTLI_ENC REQUIRED IMPORTED_TARGET GLOBAL libbrotlienc)
pkg_check_modules(ICU_UC REQUIRED IMPORTED_TARGET GLOBAL icu-uc)
pkg_check_modules(OPENSSL REQUIRED IMPORTED_TARGET GLOBAL libcrypto)
add_library(tovra::brotli_dec ALIAS PkgConfig::BROTLI_DEC)
add_library(tovra::brotli_enc ALIAS PkgConfig::BROTLI_ENC)
add_library(tovra::icu ALIAS PkgConfig::ICU_UC)
add_library(tovra::crypto ALIAS PkgConfig::OPENSSL)
find_package(nlohmann_json 3.10 REQUIRED)
if(TOVRA_TESTS)
  find_package(GTest REQUIRED)
endif()
