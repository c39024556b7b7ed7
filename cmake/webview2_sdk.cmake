# The WebView2 SDK for the Windows build: restored from NuGet at configure
# time by `dotnet restore` of packaging/windows/webview2-sdk (which pins the
# version) into the build tree. Without the .NET SDK or the registry the web
# views are left out, loudly: TOVRA_WEBVIEW2 is then OFF.
set(webview2_project ${CMAKE_SOURCE_DIR}/packaging/windows/webview2-sdk/webview2-sdk.csproj)
file(STRINGS ${webview2_project} webview2_reference REGEX "Microsoft.Web.WebView2\" Version=")
string(REGEX REPLACE ".*Version=\"([^\"]+)\".*" "\\1" TOVRA_WEBVIEW2_VERSION "${webview2_reference}")
set(webview2_packages ${CMAKE_BINARY_DIR}/_deps/webview2)
set(webview2_native ${webview2_packages}/microsoft.web.webview2/${TOVRA_WEBVIEW2_VERSION}/build/native)

set(TOVRA_WEBVIEW2 OFF)
if(NOT EXISTS ${webview2_native}/include/WebView2.h)
  find_program(DOTNET_EXECUTABLE dotnet)
  if(DOTNET_EXECUTABLE)
    execute_process(
      COMMAND ${DOTNET_EXECUTABLE} restore ${webview2_project} --packages ${webview2_packages}
              -p:BaseIntermediateOutputPath=${webview2_packages}/obj/
      RESULT_VARIABLE webview2_status OUTPUT_VARIABLE webview2_output ERROR_VARIABLE webview2_output)
    if(NOT webview2_status EQUAL 0)
      string(REGEX MATCH "error[^\n]*" webview2_error "${webview2_output}")
      set(webview2_reason "dotnet restore failed with status ${webview2_status}: ${webview2_error}")
    endif()
  else()
    set(webview2_reason "no .NET SDK (dotnet) on this machine")
  endif()
endif()
if(EXISTS ${webview2_native}/include/WebView2.h AND EXISTS ${webview2_native}/x64/WebView2Loader.dll)
  set(TOVRA_WEBVIEW2 ON)
else()
  if(NOT webview2_reason)
    set(webview2_reason "the package has no WebView2.h or x64/WebView2Loader.dll")
  endif()
  message(WARNING "WebView2 SDK ${TOVRA_WEBVIEW2_VERSION} unavailable (${webview2_reason}): "
                  "SKIPPING the web views and their tests in the Windows build")
  return()
endif()

# The interfaces' identifiers for __uuidof and, for the fake engine, a base
# class per interface whose methods all answer E_NOTIMPL.
set(webview2_generated ${CMAKE_BINARY_DIR}/_deps/webview2-generated)
set(webview2_stubs ${webview2_generated}/webview2_stubs.h)
if(NOT EXISTS ${webview2_stubs} OR ${CMAKE_CURRENT_LIST_DIR}/webview2_generate.cmake IS_NEWER_THAN ${webview2_stubs})
  execute_process(COMMAND ${CMAKE_COMMAND} -DHEADER=${webview2_native}/include/WebView2.h
                          -DUUIDS=${webview2_generated}/webview2_uuids.h -DSTUBS=${webview2_stubs}
                          -P ${CMAKE_CURRENT_LIST_DIR}/webview2_generate.cmake
                  RESULT_VARIABLE generate_status)
  if(NOT generate_status EQUAL 0)
    message(FATAL_ERROR "could not read the WebView2 SDK's interfaces")
  endif()
endif()

add_library(tovra_webview2_sdk INTERFACE)
target_include_directories(tovra_webview2_sdk SYSTEM INTERFACE
  ${CMAKE_SOURCE_DIR}/shell/win32/sdk_shims ${webview2_native}/include ${webview2_generated})
target_link_libraries(tovra_webview2_sdk INTERFACE ole32 shlwapi)
set(TOVRA_WEBVIEW2_LOADER ${webview2_native}/x64/WebView2Loader.dll)
# The engine version the SDK was made for, which the environment asks for at least.
file(STRINGS ${webview2_native}/include/WebView2EnvironmentOptions.h webview2_target
     REGEX "#define CORE_WEBVIEW_TARGET_PRODUCT_VERSION L\"[0-9.]+\"")
string(REGEX REPLACE ".*L\"([0-9.]+)\".*" "\\1" webview2_target "${webview2_target}")
target_compile_definitions(tovra_webview2_sdk INTERFACE TOVRA_WEBVIEW2_TARGET_VERSION=L"${webview2_target}")
# The installer's runtime check asks for it too.
set(TOVRA_WEBVIEW2_MINIMUM ${webview2_target} CACHE INTERNAL "The oldest WebView2 runtime the program works with")
