// What the sign-in asks of the operating system: its cryptographic random
// generator (declared in pkce.h, where tests meet it), SHA-256, and wiping a
// secret from memory so that the compiler cannot drop the wipe. One source
// file per platform implements them.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace tovra::signin {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256(std::span<const std::uint8_t> bytes);

void wipe(std::span<std::uint8_t> secret);

}  // namespace tovra::signin
