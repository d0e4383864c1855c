// Packed-decimal record image of DECIMAL(i,d) fields: (i + d + 2) div 2 bytes,
// two digits a byte, most significant first, the last half byte holding the sign
// (0xC positive, 0xD negative). The value is the scaled integer (d decimals).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace kvt {

constexpr std::size_t packedBytes(int intDigits, int decDigits) {
  return static_cast<std::size_t>(intDigits + decDigits + 2) / 2;
}

// REQUIRES: |raw| has at most `digits` digits; out has packedBytes(...) bytes.
void encodePacked(std::int64_t raw, int digits, std::uint8_t* out);
// nullopt when a half byte is not a digit, the sign is not 0xC/0xD (0xF is read as
// positive), or the value has more than `digits` digits.
std::optional<std::int64_t> decodePacked(const std::uint8_t* in, int digits);

}  // namespace kvt
