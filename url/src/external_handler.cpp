// Browsers escape an address the same way before they launch an external
// handler: a handler's registered command ("program" "%1") is a command line.
#include "tovra/url/external_handler.h"

#include "percent_encoding.h"

namespace tovra::url {
namespace {

// The backslash too: before a quote, Windows' argument rules read it as
// escaping that quote.
constexpr detail::EncodeSet handler_set() {
  detail::EncodeSet set;
  for (int b = 0; b < 256; ++b) set.bits_[b] = b < 0x20 || b > 0x7E;
  for (char c : std::string_view(" \"<>\\^`{|}")) set.bits_[static_cast<unsigned char>(c)] = true;
  return set;
}
constexpr detail::EncodeSet kHandlerSet = handler_set();

bool starts_escape(std::string_view rest) {
  return rest.size() >= 3 && detail::is_hex_digit(rest[1]) && detail::is_hex_digit(rest[2]);
}

}  // namespace

std::string escape_for_external_handler(std::string_view address) {
  std::string out;
  out.reserve(address.size());
  for (std::size_t i = 0; i < address.size(); ++i) {
    if (address[i] == '%' && !starts_escape(address.substr(i))) {
      out += "%25";
      continue;
    }
    detail::append_percent_encoded(out, address[i], kHandlerSet);
  }
  return out;
}

}  // namespace tovra::url
