// Files of the suite's own (own_file.h): O_NOFOLLOW, then fstat.
#include "runtime/base/own_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kvt {
namespace {

OwnFile failed(int err, std::string problem) {
  OwnFile f;
  f.error = err;
  f.problem = std::move(problem);
  return f;
}

// ELOOP from an O_NOFOLLOW open is a link at the name, or too many links on the
// way to it: only the first is told as a refusal.
bool isLink(int dirFd, const std::string& name) {
  struct stat st;
  return fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

OwnFile openOwnFileAt(int dirFd, const std::string& name, int flags, mode_t mode) {
  int fd;
  do fd = ::openat(dirFd, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int err = errno;
    if (err == ELOOP && isLink(dirFd, name)) return failed(ELOOP, kSymlinkRefusal);
    // A FIFO without a reader (ENXIO), a directory (EISDIR), a socket...
    struct stat st;
    if (err != ENOENT && err != EEXIST && fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
      return failed(EINVAL, kNotRegularRefusal);
    return failed(err, std::strerror(err));
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return failed(EINVAL, kNotRegularRefusal);
  }
  if ((flags & O_NONBLOCK) == 0) {
    const int fl = fcntl(fd, F_GETFL);
    if (fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
      const int err = errno;
      ::close(fd);
      return failed(err, std::strerror(err));
    }
  }
  OwnFile f;
  f.fd = fd;
  return f;
}

OwnFile openOwnFile(const std::string& path, int flags, mode_t mode) {
  return openOwnFileAt(AT_FDCWD, path, flags, mode);
}

bool isSymbolicLink(const std::string& path) { return isLink(AT_FDCWD, path); }

}  // namespace kvt
