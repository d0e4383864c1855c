// Byte files over POSIX file descriptors (pread, pwrite, fsync).
#include "runtime/store/bytefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "runtime/base/own_file.h"

namespace kvt {
namespace {

constexpr mode_t kFileMode = 0660;

}  // namespace

ByteFile::~ByteFile() { close(); }

Status ByteFile::fail(int code, const std::string& detail) {
  std::string text = errorName(code);
  if (!name_.empty()) text += ": " + name_;
  if (!detail.empty()) text += ": " + detail;
  return Status(code, std::move(text));
}

Status ByteFile::failErrno(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR: return fail(kFileNotFound);
    case EACCES:
    case EPERM:
    case EROFS: return fail(kAccessDenied);
    case EEXIST: return fail(kFileExists);
    case EISDIR: return fail(kBadFile, "not a regular file");
    default: return fail(kIoError, std::strerror(err));
  }
}

Status ByteFile::open(std::string_view name) {
  close();
  name_ = std::string(name);
  // Written only as a file of its own (own_file.h); a file reached through a
  // symbolic link is read, never written.
  OwnFile own = openOwnFile(name_, O_RDWR);
  int fd = own.fd;
  bool writable = fd >= 0;
  linked_ = own.error == ELOOP;
  if (fd < 0 && (own.error == EACCES || own.error == EROFS || linked_))
    fd = ::open(name_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  else if (fd < 0 && own.error == EINVAL) return fail(kBadFile, "not a regular file");
  else if (fd < 0) errno = own.error;
  if (fd < 0) return failErrno(errno);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(kBadFile, "not a regular file");
  }
  fd_ = fd;
  writable_ = writable;
  return Status::OK();
}

Status ByteFile::create(std::string_view name) {
  close();
  name_ = std::string(name);
  int fd = ::open(name_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, kFileMode);
  if (fd < 0 && errno == EEXIST && isSymbolicLink(name_)) return fail(kBadFile, kSymlinkRefusal);
  if (fd < 0) return failErrno(errno);
  // The umask may have taken group bits away; the suite's stations share the file.
  if (fchmod(fd, kFileMode) != 0 || fsync(fd) != 0) {
    int err = errno;
    ::close(fd);
    ::unlink(name_.c_str());
    return failErrno(err);
  }
  fd_ = fd;
  writable_ = true;
  return Status::OK();
}

Status ByteFile::replace(std::string_view name, std::string_view contents) {
  // Errors name the file replaced, not the scratch file beside it.
  ByteFile target;
  target.name_ = std::string(name);
  // A symbolic link at the name is refused, not replaced: the rename below would
  // only put the file in the link's place, but whoever planted it is told.
  if (isSymbolicLink(target.name_)) return target.fail(kBadFile, kSymlinkRefusal);
  const std::string scratch = target.name_ + ".new" + std::to_string(::getpid());
  ::unlink(scratch.c_str());  // left by a process of this number that died
  int fd = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, kFileMode);
  if (fd < 0) return target.failErrno(errno);
  int err = 0;
  if (fchmod(fd, kFileMode) != 0) err = errno;
  for (std::size_t written = 0; err == 0 && written < contents.size();) {
    ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    else written += static_cast<std::size_t>(n);
  }
  if (err == 0 && fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(scratch.c_str(), target.name_.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(scratch.c_str());
    return target.failErrno(err);
  }
  return Status::OK();
}

void ByteFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  writable_ = false;
  linked_ = false;
}

Status ByteFile::checkAccess(std::int64_t position) {
  if (fd_ < 0) return fail(kNotOpen);
  if (position < 1)
    throw std::logic_error(name_ + ": position " + std::to_string(position) + " is before the first byte");
  return Status::OK();
}

Status ByteFile::readAt(std::int64_t position, void* out, std::size_t length, std::size_t* got) {
  *got = 0;
  if (Status s = checkAccess(position); !s) return s;
  char* p = static_cast<char*>(out);
  while (*got < length) {
    ssize_t n = pread(fd_, p + *got, length - *got, static_cast<off_t>(position - 1 + static_cast<std::int64_t>(*got)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failErrno(errno);
    if (n == 0) break;  // end of file
    *got += static_cast<std::size_t>(n);
  }
  return Status::OK();
}

Status ByteFile::get(std::int64_t position, void* out, std::size_t length) {
  std::size_t got = 0;
  if (Status s = readAt(position, out, length, &got); !s) return s;
  std::memset(static_cast<char*>(out) + got, ' ', length - got);
  return Status::OK();
}

Status ByteFile::put(std::int64_t position, const void* data, std::size_t length) {
  if (Status s = checkAccess(position); !s) return s;
  if (!writable_ && linked_) return fail(kBadFile, kSymlinkRefusal);
  if (!writable_) return fail(kAccessDenied, "opened for reading only");
  const char* p = static_cast<const char*>(data);
  std::size_t written = 0;
  while (written < length) {
    ssize_t n = pwrite(fd_, p + written, length - written,
                       static_cast<off_t>(position - 1 + static_cast<std::int64_t>(written)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failErrno(errno);
    written += static_cast<std::size_t>(n);
  }
  if (fsync(fd_) != 0) return failErrno(errno);
  return Status::OK();
}

Status ByteFile::readRecord(const Layout& layout, void* rec) {
  if (!layout.byteFile) throw std::logic_error(layout.fileName + " is not a byte-file layout");
  // Start from the image of a cleared record, so that what the file does not hold
  // reads as blank texts and zero numbers.
  std::vector<std::uint8_t> cleared(layout.structSize);
  layout.clear(cleared.data());
  std::vector<std::uint8_t> img = layout.image(cleared.data());
  std::vector<std::uint8_t> bytes(img.size());
  std::size_t got = 0;
  if (Status s = readAt(1, bytes.data(), bytes.size(), &got); !s) return s;
  std::memcpy(img.data(), bytes.data(), got);
  // Decoded aside, so that a bad image leaves the record as it was.
  std::vector<std::uint8_t> decoded(layout.structSize);
  std::memcpy(decoded.data(), rec, layout.structSize);
  if (!layout.fromImage(decoded.data(), img.data())) return fail(kBadFile, "record does not decode");
  std::memcpy(rec, decoded.data(), layout.structSize);
  return Status::OK();
}

Status ByteFile::writeRecord(const Layout& layout, const void* rec) {
  if (!layout.byteFile) throw std::logic_error(layout.fileName + " is not a byte-file layout");
  std::vector<std::uint8_t> img = layout.image(rec);
  return put(1, img.data(), img.size());
}

}  // namespace kvt
