// Where the shell serves the pages compiled into the executable. The scheme is
// the program's own (not the deep-link scheme) and the host a reserved local name.
#pragma once

#include <string>
#include <string_view>

namespace tovra::shell {

inline constexpr std::string_view kLocalPageScheme = "tovra-app";
inline constexpr std::string_view kLocalPageHost = "tovra.localhost";

// "tovra-app://tovra.localhost" followed by `path` (which starts with "/").
inline std::string local_page_address(std::string_view path) {
  std::string address;
  address.append(kLocalPageScheme).append("://").append(kLocalPageHost).append(path);
  return address;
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
