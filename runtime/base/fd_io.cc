// Writing to a file descriptor (fd_io.h).
#include "runtime/base/fd_io.h"

#include <unistd.h>

#include <cerrno>

namespace kvt {

// Advances past what each write took until nothing is left; after an error, bytes already written
// stay written and are not reported.
int writeAll(int fd, const void* bytes, std::size_t n) {
  const char* p = static_cast<const char*>(bytes);
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return 0;
}

}  // namespace kvt
