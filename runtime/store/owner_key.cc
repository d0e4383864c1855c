// SHA-256, HMAC-SHA-256 and PBKDF2-HMAC-SHA-256 through libcrypto.
#include "runtime/store/owner_key.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/random.h>

#include <cerrno>
#include <climits>
#include <stdexcept>
#include <system_error>

namespace kvt {
namespace {

// libcrypto takes lengths as int; longer inputs are never an owner key's.
int intLength(std::size_t n, const char* what) {
  // The check comes before the cast because a size above INT_MAX does not fit an int and could
  // arrive as a negative length. std::length_error is a logic_error, so a handler for
  // std::runtime_error does not catch it.
  if (n > static_cast<std::size_t>(INT_MAX)) throw std::length_error(std::string(what) + " too long");
  return static_cast<int>(n);
}

// A pointer libcrypto may read zero bytes from: some of its calls refuse a null
// one even with a length of 0.
const void* orEmpty(const void* p) {
  // Static, so the address returned stays valid after the call.
  static const std::uint8_t kNone = 0;
  return p ? p : &kNone;
}

[[noreturn]] void libcryptoFailed(const char* what) { throw std::runtime_error(std::string("libcrypto: ") + what); }

}  // namespace

Digest sha256(const void* data, std::size_t length) {
  Digest out;
  unsigned int n = 0;
  if (EVP_Digest(orEmpty(data), length, out.data(), &n, EVP_sha256(), nullptr) != 1 || n != out.size())
    libcryptoFailed("SHA-256");
  return out;
}

Digest hmacSha256(const void* key, std::size_t keyLength, const void* data, std::size_t length) {
  Digest out;
  unsigned int n = 0;
  // HMAC returns null on failure. Its key length is an int but its data length a size_t, so only
  // the key goes through intLength.
  if (!HMAC(EVP_sha256(), orEmpty(key), intLength(keyLength, "HMAC key"),
            static_cast<const unsigned char*>(orEmpty(data)), length, out.data(), &n) ||
      n != out.size())
    libcryptoFailed("HMAC-SHA-256");
  return out;
}

Digest pbkdf2Sha256(std::string_view password, const std::uint8_t* salt, std::size_t saltLength, int iterations) {
  Digest out;
  // A default-constructed string_view has a null data(), which orEmpty replaces; the length stays
  // 0.
  if (PKCS5_PBKDF2_HMAC(static_cast<const char*>(orEmpty(password.data())), intLength(password.size(), "password"),
                        static_cast<const unsigned char*>(orEmpty(salt)), intLength(saltLength, "salt"), iterations,
                        EVP_sha256(), static_cast<int>(out.size()), out.data()) != 1)
    libcryptoFailed("PBKDF2-HMAC-SHA-256");
  return out;
}

std::vector<std::uint8_t> randomSalt(std::size_t n) {
  std::vector<std::uint8_t> salt(n);
  std::size_t got = 0;
  // getrandom may give fewer bytes than asked, so each pass requests only the rest, written after
  // the first `got` bytes.
  while (got < n) {
    ssize_t r = getrandom(salt.data() + got, n - got, 0);
    // Interrupted by a signal before any byte came: `got` is unchanged and the same request is
    // repeated.
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) throw std::system_error(errno, std::generic_category(), "getrandom");
    got += static_cast<std::size_t>(r);
  }
  return salt;
}

bool constantTimeEqual(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  if (a.size() != b.size()) return false;
  // Empty spans may hold null pointers, so they compare equal without reaching CRYPTO_memcmp.
  return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace kvt
