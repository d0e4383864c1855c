// Packed-decimal encoding and decoding.
#include "runtime/store/packed.h"

namespace kvt {

void encodePacked(std::int64_t raw, int digits, std::uint8_t* out) {
  const std::size_t bytes = static_cast<std::size_t>(digits + 2) / 2;
  // Negated as unsigned, since negating the smallest int64_t as signed would overflow.
  std::uint64_t a = raw < 0 ? 0 - static_cast<std::uint64_t>(raw) : static_cast<std::uint64_t>(raw);
  // Half bytes from the last (sign) backwards.
  std::size_t nibbles = bytes * 2;
  for (std::size_t i = 0; i < bytes; ++i) out[i] = 0;
  auto put = [&](std::size_t n, unsigned v) {
    std::uint8_t& b = out[n / 2];
    b = static_cast<std::uint8_t>(n % 2 == 0 ? (b & 0x0F) | (v << 4) : (b & 0xF0) | v);
  };
  put(nibbles - 1, raw < 0 ? 0xD : 0xC);
  // Fills every half byte before the sign, lowest digit first, so short values get leading zeros:
  // -123 with digits 4 takes 3 bytes, 00 12 3D.
  for (std::size_t n = nibbles - 1; n-- > 0;) {
    put(n, static_cast<unsigned>(a % 10));
    a /= 10;
  }
}

std::optional<std::int64_t> decodePacked(const std::uint8_t* in, int digits) {
  const std::size_t bytes = static_cast<std::size_t>(digits + 2) / 2;
  const std::size_t nibbles = bytes * 2;
  auto get = [&](std::size_t n) -> unsigned { return n % 2 == 0 ? in[n / 2] >> 4 : in[n / 2] & 0x0F; };
  unsigned sign = get(nibbles - 1);
  if (sign != 0xC && sign != 0xD && sign != 0xF) return std::nullopt;
  std::int64_t v = 0;
  int significant = 0;
  for (std::size_t n = 0; n + 1 < nibbles; ++n) {
    unsigned d = get(n);
    if (d > 9) return std::nullopt;
    // Leading zeros do not count. An even `digits` leaves a spare leading half byte: with digits
    // 4, 01 23 4C passes as 1234, but 12 34 5C has five significant digits and is refused below.
    if (d != 0 || significant > 0) ++significant;
    v = v * 10 + d;
  }
  if (significant > digits) return std::nullopt;
  return sign == 0xD ? -v : v;
}

}  // namespace kvt
