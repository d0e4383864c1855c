// Owner keys of protected files: the store keeps a salted key derived from the
// owner password (PBKDF2-HMAC-SHA-256), never the password itself. This module
// gives SHA-256, HMAC-SHA-256 and PBKDF2-HMAC-SHA-256 through libcrypto, a
// source of random salt, and a comparison whose time does not depend on where
// two keys differ. A key derived from the same password, salt and iterations is
// the same byte for byte whatever the release that wrote the file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kvt {

using Digest = std::array<std::uint8_t, 32>;

// Iterations of PBKDF2 for an owner key.
inline constexpr int kOwnerKeyIterations = 20000;

// Each throws std::runtime_error when libcrypto fails (it has no memory to give).
Digest sha256(const void* data, std::size_t length);
Digest hmacSha256(const void* key, std::size_t keyLength, const void* data, std::size_t length);
// The first 32 bytes of PBKDF2-HMAC-SHA-256. REQUIRES: iterations >= 1.
Digest pbkdf2Sha256(std::string_view password, const std::uint8_t* salt, std::size_t saltLength, int iterations);

// n bytes from the kernel's random source (getrandom). Throws std::system_error
// when the system has none to give.
std::vector<std::uint8_t> randomSalt(std::size_t n);

// Equal lengths and equal bytes. The time taken depends on the lengths only.
bool constantTimeEqual(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

}  // namespace kvt
