// SHA-256, HMAC-SHA-256 and PBKDF2-HMAC-SHA-256, written out from their standards.
#include "runtime/store/owner_key.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace kvt {
namespace {

constexpr std::size_t kBlock = 64;

constexpr std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Streaming SHA-256. Copies of a context carry the state on, which HMAC uses to
// hash its two padded keys only once.
class Sha256 {
 public:
  void update(const void* data, std::size_t length) {
    const std::uint8_t* p = static_cast<const std::uint8_t*>(data);
    total_ += length;
    if (used_ > 0) {
      std::size_t take = std::min(length, kBlock - used_);
      std::memcpy(buf_ + used_, p, take);
      used_ += take;
      p += take;
      length -= take;
      if (used_ < kBlock) return;
      compress(buf_);
      used_ = 0;
    }
    for (; length >= kBlock; p += kBlock, length -= kBlock) compress(p);
    std::memcpy(buf_, p, length);
    used_ = length;
  }

  Digest finish() {
    std::uint64_t bits = total_ * 8;
    std::uint8_t pad[kBlock + 8] = {0x80};
    std::size_t padLength = (used_ < 56 ? 56 : 120) - used_;
    for (int i = 0; i < 8; ++i) pad[padLength + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    update(pad, padLength + 8);
    Digest out;
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 4; ++j) out[4 * i + j] = static_cast<std::uint8_t>(h_[i] >> (24 - 8 * j));
    return out;
  }

 private:
  void compress(const std::uint8_t* block) {
    std::uint32_t w[64];
    for (std::size_t i = 0; i < 16; ++i)
      w[i] = std::uint32_t{block[4 * i]} << 24 | std::uint32_t{block[4 * i + 1]} << 16 |
             std::uint32_t{block[4 * i + 2]} << 8 | std::uint32_t{block[4 * i + 3]};
    for (int i = 16; i < 64; ++i) {
      std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4], f = h_[5], g = h_[6], h = h_[7];
    for (int i = 0; i < 64; ++i) {
      std::uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
      std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    h_[0] += a;
    h_[1] += b;
    h_[2] += c;
    h_[3] += d;
    h_[4] += e;
    h_[5] += f;
    h_[6] += g;
    h_[7] += h;
  }

  std::uint32_t h_[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                         0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::uint8_t buf_[kBlock] = {};
  std::size_t used_ = 0;
  std::uint64_t total_ = 0;
};

// HMAC with the key's inner and outer pads already hashed.
class Hmac {
 public:
  Hmac(const void* key, std::size_t keyLength) {
    std::uint8_t k[kBlock] = {};
    if (keyLength > kBlock) {
      Digest d = sha256(key, keyLength);
      std::memcpy(k, d.data(), d.size());
    } else if (keyLength > 0) {
      std::memcpy(k, key, keyLength);
    }
    std::uint8_t pad[kBlock];
    for (std::size_t i = 0; i < kBlock; ++i) pad[i] = k[i] ^ 0x36;
    inner_.update(pad, kBlock);
    for (std::size_t i = 0; i < kBlock; ++i) pad[i] = k[i] ^ 0x5c;
    outer_.update(pad, kBlock);
  }

  Digest mac(const void* data, std::size_t length, const void* more = nullptr, std::size_t moreLength = 0) const {
    Sha256 in = inner_;
    in.update(data, length);
    if (moreLength > 0) in.update(more, moreLength);
    Digest d = in.finish();
    Sha256 out = outer_;
    out.update(d.data(), d.size());
    return out.finish();
  }

 private:
  Sha256 inner_, outer_;
};

}  // namespace

Digest sha256(const void* data, std::size_t length) {
  Sha256 s;
  s.update(data, length);
  return s.finish();
}

Digest hmacSha256(const void* key, std::size_t keyLength, const void* data, std::size_t length) {
  return Hmac(key, keyLength).mac(data, length);
}

Digest pbkdf2Sha256(std::string_view password, const std::uint8_t* salt, std::size_t saltLength, int iterations) {
  Hmac prf(password.data(), password.size());
  const std::uint8_t blockIndex[4] = {0, 0, 0, 1};  // one block: 32 bytes are all we derive
  Digest u = prf.mac(salt, saltLength, blockIndex, sizeof blockIndex);
  Digest t = u;
  for (int i = 1; i < iterations; ++i) {
    u = prf.mac(u.data(), u.size());
    for (std::size_t j = 0; j < t.size(); ++j) t[j] ^= u[j];
  }
  return t;
}

std::vector<std::uint8_t> randomSalt(std::size_t n) {
  std::vector<std::uint8_t> salt(n);
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = getrandom(salt.data() + got, n - got, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) throw std::system_error(errno, std::generic_category(), "getrandom");
    got += static_cast<std::size_t>(r);
  }
  return salt;
}

bool constantTimeEqual(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  if (a.size() != b.size()) return false;
  volatile std::uint8_t diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff = static_cast<std::uint8_t>(diff | (a[i] ^ b[i]));
  return diff == 0;
}

}  // namespace kvt
