// Verifier and challenge of the desktop sign-in.
#include "signin/pkce.h"

#include <array>

#include "signin/system_crypto.h"

namespace tovra::signin {

// Turns random bytes into the verifier text and hashes that text into the challenge; both results
// pass through the same unpadded encoder, so 32 bytes come out as 43 characters.
std::string base64url(std::span<const std::uint8_t> bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  // Rounds up to the exact unpadded length: 32 bytes give 130 / 3 = 43.
  out.reserve((bytes.size() * 4 + 2) / 3);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  // For 32 bytes the loop stops at i = 30 and leaves two: their 16 bits fill three characters, the
  // last ending in two zero bits.
  std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    std::uint32_t n = bytes[i] << 16;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
  } else if (rest == 2) {
    std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
  }
  return out;
}

std::string make_verifier(const RandomSource& random) {
  std::array<std::uint8_t, 32> bytes{};
  random(bytes);
  std::string verifier = base64url(bytes);
  wipe(bytes);
  return verifier;
}

std::string s256_challenge(std::string_view verifier) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(verifier.data());
  // The hash covers the verifier's characters, not the random bytes they encode.
  return base64url(sha256({bytes, verifier.size()}));
}

}  // namespace tovra::signin
