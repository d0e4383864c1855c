// Working directories owned by a lock, and the removal of abandoned ones
// (leftovers.h).
#include "tools/admin/leftovers.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>

namespace kvt::admin {

namespace {

namespace fs = std::filesystem;

// Whether path is still the directory open at fd.
bool sameDirectory(int fd, const std::string& path) {
  struct stat open, named;
  // Compares device and inode of the open directory with those the name has now, so a directory
  // removed and remade under the same name does not match. lstat sees a link put in its place as a
  // link, which fails the directory test.
  return fstat(fd, &open) == 0 && lstat(path.c_str(), &named) == 0 && S_ISDIR(named.st_mode) &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// The bytes of the files under path, links not followed.
std::uintmax_t bytesUnder(const std::string& path) {
  std::uintmax_t total = 0;
  std::error_code ec;
  // An error ends the walk with what was added so far, so the total can be too low;
  // removeAbandoned uses it only in its message.
  for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
    struct stat st;
    if (lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) total += static_cast<std::uintmax_t>(st.st_size);
  }
  return total;
}

}  // namespace

OwnedDir::~OwnedDir() {
  // remove() also closes the descriptor and sets it to -1, so the close below acts only for a kept
  // directory.
  if (!keep_) remove();
  if (fd_ >= 0) ::close(fd_);
}

Status OwnedDir::make(const std::string& stem) {
  // A try is lost when removeAbandoned of another process gets at the new directory before its
  // lock is taken; the next try has a new name.
  for (int tries = 0; tries < 8; ++tries) {
    std::string pattern = stem + "-XXXXXX";
    // mkdtemp writes the final name over the X's in place, so from here pattern is the real path.
    if (!mkdtemp(pattern.data())) {
      const int e = errno;
      return Status(e == EACCES || e == EPERM ? kAccessDenied : kIoError,
                    "File System Error: cannot make " + pattern + ": " + std::strerror(e));
    }
    const int fd = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;  // removed as abandoned already (contract 3)
    // The lock alone is not enough: a remover may have deleted the directory and let go of its
    // lock between open and flock, and the lock would then be on a directory without a name.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && sameDirectory(fd, pattern)) {
      ::chmod(pattern.c_str(), 0770);
      path_ = pattern;
      fd_ = fd;
      return Status::OK();
    }
    ::close(fd);
  }
  return Status(kIoError, "File System Error: cannot make a working directory " + stem + "-XXXXXX");
}

void OwnedDir::remove() {
  if (!path_.empty()) {
    std::error_code ec;
    // Deleted while the lock is still held, so that no other process takes the directory for
    // abandoned meanwhile.
    fs::remove_all(path_, ec);
  }
  path_.clear();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool madeFrom(const std::string& name, const std::string& stem) {
  // Seven is the hyphen and the six characters: for the stem "restore-incoming" (16) a name must
  // have 23.
  if (name.size() != stem.size() + 7 || name.compare(0, stem.size(), stem) != 0 || name[stem.size()] != '-')
    return false;
  for (std::size_t i = stem.size() + 1; i < name.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

std::string sizeText(std::uintmax_t bytes) {
  char buf[32];
  // Units are decimal: 12345678 bytes give "12.3 MB", 1000000000 give "1.0 GB", and an empty
  // directory "0.0 MB".
  if (bytes >= 1000000000) std::snprintf(buf, sizeof buf, "%.1f GB", static_cast<double>(bytes) / 1e9);
  else std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return buf;
}

void removeAbandoned(const std::string& parent, const std::function<bool(const std::string&)>& isOurs,
                     const std::string& command, std::ostream& err) {
  std::error_code ec;
  std::vector<std::string> names;
  // The names are gathered before anything is removed, since removing entries during the walk
  // could change what it returns. A parent that cannot be read ends the list without a message.
  for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  for (const std::string& name : names) {
    const std::string path = (fs::path(parent) / name).string();
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !isOurs(name)) continue;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    // Taken: nobody runs in it (contract 2). Held while it goes.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && sameDirectory(fd, path)) {
      // Measured before the removal, as nothing is left to measure after it.
      const std::uintmax_t bytes = bytesUnder(path);
      std::error_code rm;
      fs::remove_all(path, rm);
      if (rm) err << "kvt-admin: " << command << ": cannot remove " << path << ": " << rm.message() << "\n";
      else
        err << "kvt-admin: " << command << ": removed " << path << " (" << sizeText(bytes) << "), left by a " << command
            << " that did not finish\n";
    }
    ::close(fd);
  }
}

}  // namespace kvt::admin
