// Where the shell serves the pages compiled into the executable. The scheme is
// the program's own (not the deep-link scheme) and the host a reserved local name.
#pragma once

#include <string>
#include <string_view>

#include "tovra/url/url.h"

namespace tovra::shell {

inline constexpr std::string_view kLocalPageScheme = "tovra-app";
inline constexpr std::string_view kLocalPageHost = "tovra.localhost";

// "tovra-app://tovra.localhost" followed by `path` (which starts with "/").
inline std::string local_page_address(std::string_view path) {
  std::string address;
  address.append(kLocalPageScheme).append("://").append(kLocalPageHost).append(path);
  return address;
}

// A page of the local page origin: the scheme and the host both. The host
// name alone is no such page: under http(s) it resolves to this machine,
// where any local service may answer.
inline bool is_local_page(const url::Url& address) {
  auto host = address.host();
  return address.scheme() == kLocalPageScheme && host && *host == kLocalPageHost;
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
