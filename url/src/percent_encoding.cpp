// Percent-encode sets as byte tables, built once at compile time.
#include "percent_encoding.h"

namespace tovra::url::detail {
namespace {

// Builds the encode sets from a common base of control bytes and bytes above 0x7E, then writes
// bytes unchanged or as % and two uppercase hex digits, as the given set says. Decoding is the
// reverse step and consults no set.
constexpr EncodeSet with(EncodeSet set, std::string_view extra) {
  for (char c : extra) set.bits_[static_cast<unsigned char>(c)] = true;
  return set;
}

constexpr EncodeSet c0_control_set() {
  EncodeSet set;
  for (int b = 0; b < 256; ++b) set.bits_[b] = b < 0x20 || b > 0x7E;
  return set;
}

constexpr char kHex[] = "0123456789ABCDEF";

}  // namespace

constexpr EncodeSet kC0 = c0_control_set();
const EncodeSet kC0ControlSet = kC0;
const EncodeSet kFragmentSet = with(kC0, " \"<>`");
const EncodeSet kQuerySet = with(kC0, " \"#<>");
const EncodeSet kSpecialQuerySet = with(kC0, " \"#<>'");
const EncodeSet kPathSet = with(kC0, " \"#<>?^`{}");
const EncodeSet kUserinfoSet = with(kC0, " \"#<>?^`{}/:;=@[\\]|");

void append_percent_encoded(std::string& out, char byte, const EncodeSet& set) {
  // Bytes from 0x80 up must index the table as 128 to 255, not as negative numbers.
  const auto b = static_cast<unsigned char>(byte);
  // No set contains %, so an escape already in the text passes through: "%20" stays "%20".
  if (!set.contains(b)) {
    out += byte;
    return;
  }
  out += '%';
  out += kHex[b >> 4];
  out += kHex[b & 0xF];
}

void append_percent_encoded(std::string& out, std::string_view bytes, const EncodeSet& set) {
  for (char c : bytes) append_percent_encoded(out, c, set);
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // "%41" gives 4 * 16 + 1 = 0x41, "A"; a cut-off "%4" is copied as it is.
    if (text[i] == '%' && i + 2 < text.size() && is_hex_digit(text[i + 1]) &&
        is_hex_digit(text[i + 2])) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace tovra::url::detail
