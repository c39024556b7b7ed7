# cmake -DHEADER=WebView2.h -DUUIDS=uuids.h -DSTUBS=stubs.h -P webview2_generate.cmake
# Reads the SDK's interface declarations and writes UUIDS, the SDK's header
# with each interface's identifier attached to its type (for __uuidof, which
# mingw-w64 learns through __CRT_UUID_DECL), and STUBS, for each interface
# the fake engine implements a base class Stub_<interface> whose methods (its
# bases' included, IUnknown's left out) all answer E_NOTIMPL.
set(wanted
  ICoreWebView2Environment2 ICoreWebView2EnvironmentOptions ICoreWebView2Controller4 ICoreWebView2_27
  ICoreWebView2Settings3 ICoreWebView2NavigationStartingEventArgs ICoreWebView2NavigationCompletedEventArgs
  ICoreWebView2NewWindowRequestedEventArgs3 ICoreWebView2FrameInfo ICoreWebView2LaunchingExternalUriSchemeEventArgs
  ICoreWebView2WebResourceRequestedEventArgs
  ICoreWebView2WebResourceRequest ICoreWebView2WebResourceResponse ICoreWebView2HttpRequestHeaders
  ICoreWebView2HttpResponseHeaders ICoreWebView2WebMessageReceivedEventArgs ICoreWebView2DownloadStartingEventArgs
  ICoreWebView2DownloadOperation ICoreWebView2PermissionRequestedEventArgs3 ICoreWebView2Frame6 ICoreWebView2FrameCreatedEventArgs
  ICoreWebView2ScreenCaptureStartingEventArgs
  ICoreWebView2NotificationReceivedEventArgs ICoreWebView2Notification
  ICoreWebView2BasicAuthenticationRequestedEventArgs ICoreWebView2BasicAuthenticationResponse
  ICoreWebView2Profile2 ICoreWebView2Deferral ICoreWebView2ProcessFailedEventArgs2)

file(READ ${HEADER} text)
string(REGEX REPLACE "/\\*[^*]*\\*+([^/*][^*]*\\*+)*/" "" text "${text}")
string(REPLACE ";" "@S@" text "${text}")
string(REPLACE "[" "@L@" text "${text}")
string(REPLACE "]" "@R@" text "${text}")

set(uuids "// Generated from the WebView2 SDK's header.\n#pragma once\n#include <windows.h>\n#include <WebView2.h>\n\n")
string(REGEX MATCHALL "MIDL_INTERFACE\\(\"[-0-9a-fA-F]+\"\\)[ \t\r\n]+[A-Za-z0-9_]+" heads "${text}")
foreach(head IN LISTS heads)
  string(REGEX REPLACE "MIDL_INTERFACE\\(\"([-0-9a-fA-F]+)\"\\)[ \t\r\n]+([A-Za-z0-9_]+)" "\\1" guid "${head}")
  string(REGEX REPLACE "MIDL_INTERFACE\\(\"([-0-9a-fA-F]+)\"\\)[ \t\r\n]+([A-Za-z0-9_]+)" "\\2" name "${head}")
  string(SUBSTRING "${guid}" 0 8 a)
  string(SUBSTRING "${guid}" 9 4 b)
  string(SUBSTRING "${guid}" 14 4 c)
  set(bytes "")
  foreach(offset 19 21 24 26 28 30 32 34)
    string(SUBSTRING "${guid}" ${offset} 2 byte)
    list(APPEND bytes "0x${byte}")
  endforeach()
  list(JOIN bytes ", " bytes)
  string(APPEND uuids "__CRT_UUID_DECL(${name}, 0x${a}, 0x${b}, 0x${c}, ${bytes})\n")
endforeach()
file(WRITE ${UUIDS} "${uuids}")

string(REGEX MATCHALL "MIDL_INTERFACE\\(\"[-0-9a-fA-F]+\"\\)[ \t\r\n]+[A-Za-z0-9_]+ : public [A-Za-z0-9_]+[ \t\r\n]*{[^}]*}"
       blocks "${text}")
foreach(block IN LISTS blocks)
  string(REGEX REPLACE "MIDL_INTERFACE\\(\"[-0-9a-fA-F]+\"\\)[ \t\r\n]+([A-Za-z0-9_]+) : public ([A-Za-z0-9_]+).*" "\\1" name "${block}")
  string(REGEX REPLACE "MIDL_INTERFACE\\(\"[-0-9a-fA-F]+\"\\)[ \t\r\n]+([A-Za-z0-9_]+) : public ([A-Za-z0-9_]+).*" "\\2" base "${block}")
  string(REGEX MATCHALL "virtual[^=]*= 0@S@" methods "${block}")
  set(base_${name} ${base})
  set(body "")
  foreach(method IN LISTS methods)
    string(REPLACE "= 0@S@" "override { return E_NOTIMPL@S@ }" method "${method}")
    string(APPEND body "    ${method}\n")
  endforeach()
  set(methods_${name} "${body}")
endforeach()

set(stubs "// Generated from the WebView2 SDK's header: every method answers E_NOTIMPL.\n#pragma once\n")
string(APPEND stubs "#include \"webview2_uuids.h\"\n#pragma GCC diagnostic push\n")
string(APPEND stubs "#pragma GCC diagnostic ignored \"-Wunused-parameter\"\n\n")
foreach(name IN LISTS wanted)
  if(NOT DEFINED base_${name})
    message(FATAL_ERROR "the SDK has no interface ${name}")
  endif()
  string(APPEND stubs "struct Stub_${name} : ${name} {\n")
  set(current ${name})
  while(NOT current STREQUAL "IUnknown")
    string(APPEND stubs "${methods_${current}}")
    set(current ${base_${current}})
  endwhile()
  string(APPEND stubs "}@S@\n\n")
endforeach()
string(APPEND stubs "#pragma GCC diagnostic pop\n")
string(REPLACE "@S@" ";" stubs "${stubs}")
string(REPLACE "@L@" "[" stubs "${stubs}")
string(REPLACE "@R@" "]" stubs "${stubs}")
file(WRITE ${STUBS} "${stubs}")
