# The build tools of a cross build, made for the build machine: tools/ as a
# project of its own in build/<preset>/host-tools, with the build machine's
# compilers and libraries. `tovra_embed_pages` names the host program, as it
# names the tool in a native build.
include(ExternalProject)
set(host_dir ${CMAKE_BINARY_DIR}/host-tools)
set(host_embed_pages ${host_dir}/tovra_embed_pages)
ExternalProject_Add(tovra_host_tools
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/tools
  BINARY_DIR ${host_dir}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=RelWithDebInfo
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${host_embed_pages})
add_executable(tovra_embed_pages IMPORTED GLOBAL)
set_target_properties(tovra_embed_pages PROPERTIES IMPORTED_LOCATION ${host_embed_pages})
add_dependencies(tovra_embed_pages tovra_host_tools)
set_target_properties(tovra_embed_pages PROPERTIES CROSSCOMPILING_EMULATOR "")
