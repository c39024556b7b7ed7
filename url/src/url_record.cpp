// The URL serializer, and the way back from a Url to its components.
#include "url_record.h"

#include <string>

namespace tovra::url {

// Writes a UrlRecord into one string while noting the offsets of its parts, and reads a Url back
// into a record by those offsets. The two directions must agree, since a Url is changed by taking
// its record, editing that and building anew. Schemes are compared in lower case, the form the
// parser stores.
bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp" || scheme == "file";
}

// A scheme without a default, file among them, gives no value, which compares unequal to every
// port.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

Url Parser::build(const UrlRecord& r) {
  Url url;
  std::string& href = url.href_;
  href.reserve(r.scheme.size() + r.username.size() + r.password.size() + r.host.size() +
               r.path.size() + (r.query ? r.query->size() : 0) +
               (r.fragment ? r.fragment->size() : 0) + 16);
  const auto here = [&] { return static_cast<std::uint32_t>(href.size()); };
  href += r.scheme;
  url.scheme_end_ = here();
  href += ':';
  // Absent parts keep equal start and end offsets, so their accessors return empty views.
  url.username_start_ = url.username_end_ = url.password_start_ = url.password_end_ = here();
  url.host_start_ = url.host_end_ = here();
  if (r.host_kind != HostKind::none) {
    href += "//";
    url.username_start_ = here();
    if (!r.username.empty() || !r.password.empty()) {
      href += r.username;
      url.username_end_ = here();
      url.password_start_ = url.password_end_ = here();
      if (!r.password.empty()) {
        href += ':';
        url.password_start_ = here();
        href += r.password;
        url.password_end_ = here();
      }
      href += '@';
    } else {
      url.username_end_ = url.password_start_ = url.password_end_ = here();
    }
    url.host_start_ = here();
    href += r.host;
    url.host_end_ = here();
    if (r.port) {
      href += ':';
      href += std::to_string(*r.port);
    }
  } else if (!r.opaque_path && r.path.size() > 1 && r.path[0] == '/' && r.path[1] == '/') {
    // Without this, the empty first segment would read back as a host.
    href += "/.";
  }
  // Taken after any "/.", so "foo:/.//x" has the path "//x" and record_of returns the path that
  // was put in.
  url.path_start_ = here();
  href += r.path;
  url.path_end_ = here();
  url.query_start_ = url.path_end_;
  if (r.query) {
    href += '?';
    url.query_start_ = here();
    href += *r.query;
  }
  url.query_end_ = here();
  url.fragment_start_ = here();
  if (r.fragment) {
    href += '#';
    url.fragment_start_ = here();
    href += *r.fragment;
  }
  // The flags tell an empty query or fragment, as in "/a?", from none.
  url.has_query_ = r.query.has_value();
  url.has_fragment_ = r.fragment.has_value();
  url.opaque_path_ = r.opaque_path;
  url.host_kind_ = r.host_kind;
  url.port_ = r.port;
  return url;
}

// The record owns copies, so it stays valid when the caller assigns a new Url over this one.
UrlRecord Parser::record_of(const Url& url) {
  UrlRecord r;
  r.scheme = url.scheme();
  r.username = url.username();
  r.password = url.password();
  r.host_kind = url.host_kind_;
  if (auto host = url.host()) r.host = *host;
  r.port = url.port_;
  r.path = url.path();
  r.opaque_path = url.opaque_path_;
  if (auto query = url.query()) r.query = std::string(*query);
  if (auto fragment = url.fragment()) r.fragment = std::string(*fragment);
  return r;
}

}  // namespace tovra::url
