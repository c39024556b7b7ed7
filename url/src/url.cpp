// Url's component accessors, origin and query-pair appending.
#include <string>

#include "url_record.h"

namespace tovra::url {

Result<Url> Url::parse(std::string_view input, const Url* base) { return Parser::parse(input, base); }

Result<Url> Url::resolve(std::string_view reference) const { return Parser::parse(reference, this); }

std::string_view Url::scheme() const { return std::string_view(href_).substr(0, scheme_end_); }

std::string_view Url::username() const {
  return std::string_view(href_).substr(username_start_, username_end_ - username_start_);
}

std::string_view Url::password() const {
  return std::string_view(href_).substr(password_start_, password_end_ - password_start_);
}

std::optional<std::string_view> Url::host() const {
  if (host_kind_ == HostKind::none) return std::nullopt;
  return std::string_view(href_).substr(host_start_, host_end_ - host_start_);
}

std::optional<std::uint16_t> Url::port() const { return port_; }

std::string_view Url::path() const {
  return std::string_view(href_).substr(path_start_, path_end_ - path_start_);
}

std::optional<std::string_view> Url::query() const {
  if (!has_query_) return std::nullopt;
  return std::string_view(href_).substr(query_start_, query_end_ - query_start_);
}

std::optional<std::string_view> Url::fragment() const {
  if (!has_fragment_) return std::nullopt;
  return std::string_view(href_).substr(fragment_start_);
}

bool Url::is_special() const { return is_special_scheme(scheme()); }

Origin Url::origin() const {
  const std::string_view s = scheme();
  if (s == "blob") {
    // A blob: address belongs to the origin of the address it wraps, when
    // that one is http or https.
    if (opaque_path_) {
      Result<Url> inner = Url::parse(path());
      if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) {
        return inner->origin();
      }
    }
    return Origin::opaque();
  }
  if (s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp") {
    return Origin::tuple(std::string(s), std::string(host().value_or("")), host_kind_, port_);
  }
  return Origin::opaque();
}

void Url::append_query_pair(std::string_view name, std::string_view value) {
  UrlRecord record = Parser::record_of(*this);
  // An opaque path never ends in a space here: the parser trims trailing
  // spaces and encodes one that comes before "?" or "#".
  if (!record.query) {
    record.query = std::string();
  } else if (!record.query->empty()) {
    *record.query += '&';
  }
  *record.query += form_urlencode(name);
  *record.query += '=';
  *record.query += form_urlencode(value);
  *this = Parser::build(record);
}

}  // namespace tovra::url
