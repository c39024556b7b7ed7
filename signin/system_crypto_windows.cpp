// Windows: the system's preferred random generator and SHA-256 from bcrypt.
#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <cstdlib>

#include "signin/pkce.h"
#include "signin/system_crypto.h"

namespace tovra::signin {

void system_random(std::span<std::uint8_t> buffer) {
  // ULONG-sized pieces: the call takes no larger count.
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    const ULONG piece = static_cast<ULONG>(std::min<std::size_t>(buffer.size() - filled, 0x10000000));
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, buffer.data() + filled, piece,
                                        BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
      std::abort();  // no random generator: never send a guessable verifier
    filled += piece;
  }
}

Sha256Digest sha256(std::span<const std::uint8_t> bytes) {
  // The provider is opened once and kept for the life of the process.
  static const BCRYPT_ALG_HANDLE algorithm = [] {
    BCRYPT_ALG_HANDLE handle = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&handle, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
      std::abort();  // every Windows since Vista has SHA-256
    return handle;
  }();
  Sha256Digest digest{};
  const NTSTATUS status = BCryptHash(algorithm, nullptr, 0, const_cast<PUCHAR>(bytes.data()),
                                     static_cast<ULONG>(bytes.size()), digest.data(),
                                     static_cast<ULONG>(digest.size()));
  if (!BCRYPT_SUCCESS(status)) std::abort();  // only arguments it cannot take, never a verifier
  return digest;
}

void wipe(std::span<std::uint8_t> secret) { SecureZeroMemory(secret.data(), secret.size()); }

}  // namespace tovra::signin
