// The parser's working form of an address: one field per component. A Url is
// built from it by serializing once and remembering where each component sits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tovra/url/url.h"

namespace tovra::url {

struct UrlRecord {
  std::string scheme;
  std::string username;
  std::string password;
  std::string host;  // serialized; meaningful unless host_kind is none
  HostKind host_kind = HostKind::none;
  std::optional<std::uint16_t> port;
  // The serialized path: "/segment" for each segment, or the opaque path.
  std::string path;
  bool opaque_path = false;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

class Parser {
 public:
  static Result<Url> parse(std::string_view input, const Url* base);
  static Url build(const UrlRecord& record);
  static UrlRecord record_of(const Url& url);
};

bool is_special_scheme(std::string_view scheme);
std::optional<std::uint16_t> default_port(std::string_view scheme);

}  // namespace tovra::url
