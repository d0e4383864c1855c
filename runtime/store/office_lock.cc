// The office lock (see office_lock.h): flock(2) on a descriptor of the directory.
#include "runtime/store/office_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace kvt {

namespace {

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (std::size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + v[i];
  return s;
}

// The name a process runs under (its command name), or "" when it is gone.
std::string commandName(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

}  // namespace

OfficeLock::~OfficeLock() { release(); }

void OfficeLock::release() {
  if (fd_ < 0) return;
  ::close(fd_);  // the lock goes with the descriptor
  fd_ = -1;
}

Status OfficeLock::take(Mode mode, const std::string& dir) {
  release();
  const bool exclusive = mode == Mode::Exclusive;
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    int e = errno;
    return Status(e == EACCES ? kAccessDenied : kIoError,
                  "File System Error: cannot open the office directory " + dir + ": " + std::strerror(e));
  }
  if (flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) {
    fd_ = fd;
    return Status::OK();
  }
  int e = errno;
  ::close(fd);
  if (e == EWOULDBLOCK) {
    if (!exclusive)
      return Status(kFileBusy,
                    "the office's files are being restored (kvt-admin restore); try again when it has finished");
    std::vector<std::string> who = holders(dir);
    return Status(kFileBusy,
                  "a station has the office's files open" + (who.empty() ? std::string() : " (" + joined(who) + ")"));
  }
  // No lock to be had on this file system (contract 5).
  if (!exclusive) return Status::OK();
  return Status(kIoError, "File System Error: cannot lock the office directory " + dir + ": " + std::strerror(e));
}

std::vector<std::string> OfficeLock::holders(const std::string& dir) {
  std::vector<std::string> found;
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) return found;
  char device[64];
  std::snprintf(device, sizeof device, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  // Lines such as "8: FLOCK  ADVISORY  READ 6693 fe:00:10953151 0 EOF"; a waiter's
  // line has "->" after the number and is not a holder. The list is read in one
  // read() call: the kernel walks it under its lock only within a call, so
  // reading it piecemeal while other processes lock and unlock skips or repeats
  // lines. A process that holds the lock through several descriptors is named once.
  std::string text(std::size_t(1) << 20, '\0');
  for (;;) {
    const int fd = ::open("/proc/locks", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return found;
    const ssize_t n = ::read(fd, text.data(), text.size());
    ::close(fd);
    if (n < 0) return found;
    if (std::size_t(n) < text.size()) {
      text.resize(std::size_t(n));
      break;
    }
    text.resize(text.size() * 2);  // a full buffer may have cut the list: read it again, whole
  }
  std::istringstream lines(text);
  std::vector<std::string> pids;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string number, kind, advisory, access, pid, where;
    words >> number >> kind >> advisory >> access >> pid >> where;
    if (kind != "FLOCK" || where != device) continue;
    if (std::find(pids.begin(), pids.end(), pid) != pids.end()) continue;
    pids.push_back(pid);
    std::string name = commandName(pid);
    found.push_back((name.empty() ? std::string("a process") : name) + " (pid " + pid + ")");
  }
  return found;
}

}  // namespace kvt
