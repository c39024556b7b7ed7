// Where the shell serves the pages compiled into the executable: under a
// reserved local host name, with a scheme of the program's own (not the
// deep-link scheme) where the engine serves custom schemes, and over plain
// http where it serves the pages by answering requests for that host
// (WebView2's web-resource filter, on Windows).
#pragma once

#include <string>
#include <string_view>

#include "tovra/url/url.h"

namespace tovra::shell {

#if defined(_WIN32)
inline constexpr std::string_view kLocalPageScheme = "http";
// The filter answers the default port only; on another port the host name is
// this machine's, where any local service may answer.
inline constexpr bool kLocalPagesOnDefaultPortOnly = true;
#else
inline constexpr std::string_view kLocalPageScheme = "tovra-app";
inline constexpr bool kLocalPagesOnDefaultPortOnly = false;  // the scheme handler answers them all
#endif
inline constexpr std::string_view kLocalPageHost = "tovra.localhost";

// "tovra-app://tovra.localhost" (on Windows "http://tovra.localhost")
// followed by `path` (which starts with "/").
inline std::string local_page_address(std::string_view path) {
  std::string address;
  address.append(kLocalPageScheme).append("://").append(kLocalPageHost).append(path);
  return address;
}

// A page of the local page origin: the scheme and the host both. The host
// name alone is no such page: under another scheme it resolves to this
// machine, where any local service may answer.
inline bool is_local_page(const url::Url& address) {
  auto host = address.host();
  return address.scheme() == kLocalPageScheme && host && *host == kLocalPageHost &&
         !(kLocalPagesOnDefaultPortOnly && address.port());
}

}  // namespace tovra::shell

#include <utility>
#include <vector>

namespace tovra::shell {

struct LocalPageResponse {
  int status = 200;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

}  // namespace tovra::shell
