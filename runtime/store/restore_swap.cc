// The swap of a restore and its recovery (see restore_swap.h for the invariants).
#include "runtime/store/restore_swap.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "runtime/base/fd_io.h"
#include "runtime/base/own_file.h"
#include "runtime/store/snapshot_copy.h"

namespace kvt {

namespace {

constexpr const char kFormatLine[] = "kvt-restore-swap 1";

std::string in(const std::string& dir, const std::string& name) { return dir == "." ? name : dir + "/" + name; }

bool present(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

bool realDirectory(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Status fileError(const std::string& what, const std::string& path, int err) {
  return Status(err == EACCES || err == EPERM ? kAccessDenied : kIoError,
                "File System Error: cannot " + what + " " + path + ": " + std::strerror(err));
}

// One name inside a directory: no path, nothing that leaves it.
bool plainName(const std::string& n) {
  return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos && n.find('\0') == std::string::npos;
}

// Renames from to to, never replacing what is at to (invariant 4); where the
// file system has no such rename, to is looked at first (nobody else is in the
// office meanwhile: invariant 6). 0, or the errno.
int moveNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (present(to)) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// The renames of one swap or recovery, counted for the test's fault point.
class Mover {
 public:
  explicit Mover(int stopAfter) : stopAfter_(stopAfter) {}
  // Moves from to to unless from is gone already (invariant 4).
  Status move(const std::string& from, const std::string& to) {
    if (!present(from)) return Status::OK();
    if (int e = moveNoReplace(from, to); e != 0)
      return Status(kIoError, "File System Error: cannot move " + from + " to " + to + ": " + std::strerror(e));
    if (stopAfter_ > 0 && ++done_ == stopAfter_) _exit(99);  // a kill right here, for a test
    return Status::OK();
  }

 private:
  int stopAfter_;
  int done_ = 0;
};

Status syncAll(std::initializer_list<std::string> dirs) {
  for (const std::string& d : dirs)
    if (Status s = syncPath(d); !s) return s;
  return Status::OK();
}

}  // namespace

bool swapRecordExists(const std::string& dir) { return present(in(dir, kSwapRecordName)); }

Status writeSwapRecord(const SwapRecord& r, const std::string& dir) {
  std::string text = std::string(kFormatLine) + "\n";
  text += "aside " + r.aside + "\nfrom " + r.from + "\n";
  for (const std::string& n : r.out) text += "out " + n + "\n";
  for (const std::string& n : r.in) text += "in " + n + "\n";
  const std::string path = in(dir, kSwapRecordName), temp = path + ".new";
  for (const std::string& p : {path, temp})
    if (isSymbolicLink(p)) return Status(kAccessDenied, p + ": " + kSymlinkRefusal);
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0660);
  if (fd < 0) {
    if (errno == ELOOP) return Status(kAccessDenied, temp + ": " + kSymlinkRefusal);
    return fileError("create", temp, errno);
  }
  int e = writeAll(fd, text);
  if (e == 0 && fsync(fd) != 0) e = errno;
  if (::close(fd) != 0 && e == 0) e = errno;
  if (e == 0 && ::rename(temp.c_str(), path.c_str()) != 0) e = errno;
  if (e != 0) {
    ::unlink(temp.c_str());
    return fileError("write", path, e);
  }
  return syncPath(dir);
}

Status readSwapRecord(SwapRecord* r, const std::string& dir) {
  *r = SwapRecord();
  const std::string path = in(dir, kSwapRecordName);
  if (isSymbolicLink(path)) return Status(kBadFile, path + ": is a symbolic link; not read, nor written");
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return Status(kFileNotFound, std::string(errorName(kFileNotFound)) + ": " + path);
    return fileError("read", path, errno);
  }
  std::string text;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  auto bad = [&](const std::string& why) {
    return Status(kBadFile, std::string(errorName(kBadFile)) + ": " + path + " (" + why + ")");
  };
  std::istringstream lines(text);
  std::string line;
  if (!std::getline(lines, line) || line != kFormatLine) return bad("not a swap record");
  while (std::getline(lines, line)) {
    const std::size_t sp = line.find(' ');
    const std::string word = line.substr(0, sp), rest = sp == std::string::npos ? "" : line.substr(sp + 1);
    if (!plainName(rest)) return bad("\"" + line + "\" names no file of the office");
    if (word == "aside") r->aside = rest;
    else if (word == "from") r->from = rest;
    else if (word == "out") r->out.push_back(rest);
    else if (word == "in") r->in.push_back(rest);
    else return bad("\"" + line + "\" is no line of a swap record");
  }
  if (r->aside.empty() || r->from.empty() || r->aside == r->from) return bad("it does not name its two directories");
  return Status::OK();
}

namespace {

// Phase 1 (invariant 2): the out files into `aside`, forced to disk.
Status moveOut(const SwapRecord& r, const std::string& dir, Mover& mover) {
  const std::string aside = in(dir, r.aside);
  for (const std::string& n : r.out)
    if (Status s = mover.move(in(dir, n), aside + "/" + n); !s) return s;
  return syncAll({aside, dir});
}

// Phase 2: the in files from `from` into the office, forced to disk.
Status moveIn(const SwapRecord& r, const std::string& dir, Mover& mover) {
  const std::string from = in(dir, r.from);
  for (const std::string& n : r.in)
    if (Status s = mover.move(from + "/" + n, in(dir, n)); !s) return s;
  return syncAll({dir, from});
}

// Phase 1 undone: the out files found in `aside` back into the office.
Status putBack(const SwapRecord& r, const std::string& dir, Mover& mover) {
  const std::string aside = in(dir, r.aside);
  for (const std::string& n : r.out)
    if (Status s = mover.move(aside + "/" + n, in(dir, n)); !s) return s;
  return syncAll({dir, aside});
}

// Invariant 3: phase 2 has begun when an in file is gone from `from`.
bool phaseTwoBegun(const SwapRecord& r, const std::string& dir) {
  for (const std::string& n : r.in)
    if (!present(in(dir, r.from) + "/" + n)) return true;
  return false;
}

}  // namespace

Status runSwap(const SwapRecord& r, const std::string& dir, int stopAfter) {
  Mover mover(stopAfter);
  if (Status s = moveOut(r, dir, mover); !s) return s;
  return moveIn(r, dir, mover);
}

Status removeSwapRecord(const std::string& dir) {
  const std::string path = in(dir, kSwapRecordName);
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return fileError("remove", path, errno);
  return syncPath(dir);
}

Status takeBackSwap(const SwapRecord& r, const std::string& dir) {
  if (phaseTwoBegun(r, dir)) {
    const SwapRecord back{r.from, r.aside, r.in, r.out};
    if (Status s = writeSwapRecord(back, dir); !s) return s;
    if (Status s = runSwap(back, dir); !s) return s;
  } else {
    Mover mover(0);
    if (Status s = putBack(r, dir, mover); !s) return s;
  }
  return removeSwapRecord(dir);
}

Status recoverSwap(SwapRecovery* what, std::string* report, const std::string& dir, int stopAfter) {
  *what = SwapRecovery::None;
  report->clear();
  SwapRecord r;
  if (Status s = readSwapRecord(&r, dir); !s) return s.isFileNotFound() ? Status::OK() : s;
  const std::string aside = in(dir, r.aside), from = in(dir, r.from);
  for (const std::string& d : {aside, from})
    if (!realDirectory(d))
      return Status(kBadFile, d + ", named by " + in(dir, kSwapRecordName) +
                                  ", is missing or no directory; the swap it records cannot be recovered");
  // Invariant 3: the direction from the directories alone.
  const bool begun = phaseTwoBegun(r, dir);
  Mover mover(stopAfter);
  if (Status s = begun ? moveIn(r, dir, mover) : putBack(r, dir, mover); !s) return s;
  if (Status s = removeSwapRecord(dir); !s) return s;
  *what = begun ? SwapRecovery::Finished : SwapRecovery::Undone;
  // What is left of the two directories: nothing needed, but the files a
  // finished swap replaced, which stay until the next restore removes them.
  std::error_code ec;
  namespace fs = std::filesystem;
  if (begun) {
    fs::remove(from, ec);  // empty now; a directory that is not stays for the next restore
    *report =
        "an interrupted restore was finished: the office's files are the backup's; the files they replaced are "
        "in " +
        aside + " until the next kvt-admin restore removes them";
  } else {
    fs::remove_all(from, ec);  // a copy of files the office never took
    fs::remove(aside, ec);
    *report = "an interrupted restore was undone: the office's files are as they were before it";
  }
  return Status::OK();
}

Status takeOfficeRecovering(OfficeLock& lock, OfficeLock::Mode mode, std::string* report, const std::string& dir,
                            int stopAfter) {
  report->clear();
  if (Status s = lock.take(mode, dir); !s) return s;
  if (!swapRecordExists(dir)) return Status::OK();
  if (mode != OfficeLock::Mode::Exclusive) {
    if (Status s = lock.take(OfficeLock::Mode::Exclusive, dir); !s) {
      lock.release();
      return Status(s.code(), "a restore of the office's files was interrupted (" + std::string(kSwapRecordName) +
                                  ") and is finished or undone only while nobody else is in the office: " + s.text());
    }
  }
  SwapRecovery what;
  if (Status s = recoverSwap(&what, report, dir, stopAfter); !s) {
    lock.release();
    return Status(s.code(),
                  "a restore of the office's files was interrupted, and it cannot be finished or undone: " + s.text());
  }
  if (mode != OfficeLock::Mode::Exclusive) return lock.take(mode, dir);
  return Status::OK();
}

}  // namespace kvt
