// The URL Standard's percent-encode sets and percent-decoding, over bytes.
// Every byte of a non-ASCII code point is in every set, so encoding a valid
// UTF-8 string byte by byte is the same as encoding it code point by code point.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tovra::url::detail {

class EncodeSet {
 public:
  constexpr bool contains(unsigned char byte) const { return bits_[byte]; }
  std::array<bool, 256> bits_{};
};

extern const EncodeSet kC0ControlSet;
extern const EncodeSet kFragmentSet;
extern const EncodeSet kQuerySet;
extern const EncodeSet kSpecialQuerySet;
extern const EncodeSet kPathSet;
extern const EncodeSet kUserinfoSet;

void append_percent_encoded(std::string& out, std::string_view bytes, const EncodeSet& set);
void append_percent_encoded(std::string& out, char byte, const EncodeSet& set);

std::string percent_decode(std::string_view text);

inline bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
inline int hex_value(char c) {
  if (c <= '9') return c - '0';
  return (c | 0x20) - 'a' + 10;
}

}  // namespace tovra::url::detail
