// The proof key of the desktop sign-in: a random verifier and its S256
// challenge (RFC 7636), in base64url without padding.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace tovra::signin {

// Fills the buffer with unpredictable bytes. Tests pass a fixed source.
using RandomSource = std::function<void(std::span<std::uint8_t>)>;

// The system's cryptographic random generator (getrandom on Linux,
// BCryptGenRandom on Windows); aborts if the system cannot give random bytes,
// which never happens on a running system.
void system_random(std::span<std::uint8_t> buffer);

// RFC 4648 section 5 alphabet, no padding.
std::string base64url(std::span<const std::uint8_t> bytes);

// 32 random bytes in base64url: 43 characters.
std::string make_verifier(const RandomSource& random);

// base64url(SHA-256(verifier's ASCII bytes)): 43 characters.
std::string s256_challenge(std::string_view verifier);

}  // namespace tovra::signin
