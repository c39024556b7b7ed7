// The URL Standard's host parser: domains (through domain to ASCII), IPv4 in
// its legacy forms, IPv6 and the opaque hosts of non-special URLs.
#pragma once

#include <string>
#include <string_view>

#include "tovra/result.h"
#include "tovra/url/url.h"

namespace tovra::url::detail {

struct Host {
  std::string serialized;  // IPv6 in brackets
  HostKind kind = HostKind::none;
};

// `input` is valid UTF-8; `is_opaque` is true for non-special URLs.
Result<Host> parse_host(std::string_view input, bool is_opaque);

}  // namespace tovra::url::detail
