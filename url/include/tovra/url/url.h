// Addresses as browsers read them: parsing, serialization, origins and
// application/x-www-form-urlencoded query pairs, after the WHATWG URL Standard.
// Every part of the program that looks at an address goes through this file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovra/result.h"

namespace tovra::url {

enum class HostKind { none, domain, ipv4, ipv6, opaque, empty };

// An origin is either a (scheme, host, port) tuple or opaque. An opaque origin
// equals no origin at all, not even a copy of itself.
class Origin {
 public:
  static Origin opaque() { return Origin(); }
  static Origin tuple(std::string scheme, std::string host, HostKind kind,
                      std::optional<std::uint16_t> port);

  bool is_opaque() const { return opaque_; }
  // "scheme://host[:port]" for a tuple, "null" for an opaque origin.
  std::string serialize() const;

  friend bool operator==(const Origin& a, const Origin& b);

 private:
  Origin() = default;
  bool opaque_ = true;
  std::string scheme_;
  std::string host_;  // serialized host
  HostKind kind_ = HostKind::none;
  std::optional<std::uint16_t> port_;  // nullopt means the scheme's default
};

class Url {
 public:
  // Parses `input` on its own or against `base`. The error says why it failed.
  static Result<Url> parse(std::string_view input, const Url* base = nullptr);

  // Parses `reference` against this address ("/desktop/login" and the like).
  Result<Url> resolve(std::string_view reference) const;

  const std::string& href() const { return href_; }
  std::string_view scheme() const;      // lower case, without ":"
  std::string_view username() const;
  std::string_view password() const;
  HostKind host_kind() const { return host_kind_; }
  std::optional<std::string_view> host() const;  // serialized; IPv6 in brackets
  std::optional<std::uint16_t> port() const;     // nullopt when absent or default
  std::string_view path() const;                 // serialized path ("/" for an empty special path)
  bool has_opaque_path() const { return opaque_path_; }
  std::optional<std::string_view> query() const;     // without "?"
  std::optional<std::string_view> fragment() const;  // without "#"
  bool is_special() const;
  Origin origin() const;

  // Appends one application/x-www-form-urlencoded pair to the query.
  void append_query_pair(std::string_view name, std::string_view value);

  friend bool operator==(const Url& a, const Url& b) { return a.href_ == b.href_; }

 private:
  friend class Parser;
  std::string href_;
  // Offsets into href_ for the components; see url_record.cpp.
  std::uint32_t scheme_end_ = 0, username_start_ = 0, username_end_ = 0, password_start_ = 0,
                password_end_ = 0, host_start_ = 0, host_end_ = 0, path_start_ = 0, path_end_ = 0,
                query_start_ = 0, query_end_ = 0, fragment_start_ = 0;
  bool has_query_ = false, has_fragment_ = false;
  bool opaque_path_ = false;
  HostKind host_kind_ = HostKind::none;
  std::optional<std::uint16_t> port_;
};

// The application/x-www-form-urlencoded byte serializer: ASCII letters, digits
// and "*-._" stand, a space becomes "+", every other byte "%XX" (upper case).
std::string form_urlencode(std::string_view bytes);

// Decodes one name or value: "+" becomes a space, percent escapes are
// decoded, invalid UTF-8 becomes U+FFFD.
std::string form_urldecode(std::string_view text);

// The application/x-www-form-urlencoded parser: pairs split at "&", empty
// pieces skipped, each split at its first "=" and decoded.
std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(std::string_view query);

// Domain to ASCII (UTS 46, with the URL Standard's flags).
Result<std::string> domain_to_ascii(std::string_view domain, bool be_strict = false);

}  // namespace tovra::url
