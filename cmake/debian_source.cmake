# tovra_debian_source(<package> <out-var>): unpacks Debian's source package
# into the build tree with apt's own source support and sets <out-var> to its
# folder. apt works on a private sources list, package lists and cache in the
# build tree, so the system's apt configuration is neither needed nor changed.
set(TOVRA_DEBIAN_MIRROR "http://deb.debian.org/debian" CACHE STRING
    "Debian mirror the cross build's source packages come from")
set(TOVRA_DEBIAN_SUITE "" CACHE STRING "Debian suite of those packages (empty: this system's)")

function(tovra_debian_source package out_var)
  set(root ${CMAKE_BINARY_DIR}/_deps/debian-source)
  set(done ${root}/${package}.unpacked)
  if(EXISTS ${done})
    file(READ ${done} folder)
    set(${out_var} ${folder} PARENT_SCOPE)
    return()
  endif()

  set(suite "${TOVRA_DEBIAN_SUITE}")
  if(suite STREQUAL "" AND EXISTS /etc/os-release)
    file(STRINGS /etc/os-release codename REGEX "^VERSION_CODENAME=")
    string(REGEX REPLACE "^VERSION_CODENAME=\"?([a-z]+)\"?$" "\\1" suite "${codename}")
  endif()
  if(suite STREQUAL "")
    message(FATAL_ERROR "cannot tell the Debian suite: set TOVRA_DEBIAN_SUITE")
  endif()
  find_program(TOVRA_APT_GET apt-get REQUIRED)
  find_program(TOVRA_DPKG_SOURCE dpkg-source REQUIRED)

  set(apt ${root}/apt)
  file(MAKE_DIRECTORY ${apt}/lists/partial ${apt}/cache/archives/partial ${root}/work)
  set(keyring /usr/share/keyrings/debian-archive-keyring.gpg)
  file(WRITE ${apt}/sources.list "deb-src [signed-by=${keyring}] ${TOVRA_DEBIAN_MIRROR} ${suite} main\n")
  set(apt_options
    -o Dir::Etc::SourceList=${apt}/sources.list -o Dir::Etc::SourceParts=/dev/null
    -o Dir::State::Lists=${apt}/lists -o Dir::Cache=${apt}/cache
    -o Debug::NoLocking=1 -o APT::Sandbox::User=root -qq)
  message(STATUS "Fetching Debian's ${package} source package (${suite})")
  execute_process(COMMAND ${TOVRA_APT_GET} ${apt_options} update
                  RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "apt-get update for the ${package} sources failed: ${errors}")
  endif()
  file(REMOVE_RECURSE ${root}/work)
  file(MAKE_DIRECTORY ${root}/work)
  execute_process(COMMAND ${TOVRA_APT_GET} ${apt_options} source --download-only ${package}
                  WORKING_DIRECTORY ${root}/work RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_QUIET)
  file(GLOB dsc ${root}/work/${package}_*.dsc)
  if(NOT status EQUAL 0 OR NOT dsc)
    message(FATAL_ERROR "apt-get source ${package} failed: ${errors}")
  endif()
  # apt has checked the files against the signed index; unpack and patch.
  file(REMOVE_RECURSE ${root}/${package})
  execute_process(COMMAND ${TOVRA_DPKG_SOURCE} --no-check -x ${dsc} ${root}/${package}
                  RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-source could not unpack ${dsc}: ${errors}")
  endif()
  file(REMOVE_RECURSE ${root}/work)
  file(WRITE ${done} ${root}/${package})
  set(${out_var} ${root}/${package} PARENT_SCOPE)
endfunction()
