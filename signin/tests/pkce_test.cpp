// The proof key's encoding and digest against published vectors.
#include "signin/pkce.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

namespace tovra::signin {
namespace {

// RFC 7636 appendix B: the octets of the example verifier.
constexpr std::array<std::uint8_t, 32> kRfcOctets = {116, 24,  223, 180, 151, 153, 224, 37,
                                                     79,  250, 96,  125, 216, 173, 187, 186,
                                                     22,  212, 37,  77,  105, 214, 191, 240,
                                                     91,  88,  5,   88,  83,  132, 141, 121};

TEST(Pkce, Rfc7636AppendixBVector) {
  RandomSource fixed = [](std::span<std::uint8_t> out) {
    ASSERT_EQ(out.size(), kRfcOctets.size());
    std::copy(kRfcOctets.begin(), kRfcOctets.end(), out.begin());
  };
  std::string verifier = make_verifier(fixed);
  EXPECT_EQ(verifier, "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
  EXPECT_EQ(s256_challenge(verifier), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(Pkce, Base64UrlWithoutPaddingForEveryTailLength) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::string expected;
  };
  for (const auto& c : std::vector<Case>{{{}, ""},
                                         {{'f'}, "Zg"},
                                         {{'f', 'o'}, "Zm8"},
                                         {{'f', 'o', 'o'}, "Zm9v"},
                                         {{'f', 'o', 'o', 'b'}, "Zm9vYg"},
                                         {{0xfb, 0xff, 0xfe}, "-__-"},
                                         {{0x00, 0x10, 0x83}, "ABCD"}})
    EXPECT_EQ(base64url(c.bytes), c.expected) << c.expected;
}

TEST(Pkce, SystemVerifiersAre43Base64UrlCharactersAndDiffer) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    std::string verifier = make_verifier(system_random);
    ASSERT_EQ(verifier.size(), 43u);
    EXPECT_EQ(verifier.find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    EXPECT_EQ(s256_challenge(verifier).size(), 43u);
    seen.insert(verifier);
  }
  EXPECT_EQ(seen.size(), 50u);
}

}  // namespace
}  // namespace tovra::signin
