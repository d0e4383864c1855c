// The manifest, new files and verification of backup and restore (backup_files.h).
#include "tools/admin/backup_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>

#include "runtime/base/fd_io.h"
#include "runtime/base/own_file.h"
#include "runtime/store/snapshot_copy.h"
#include "runtime/store/store.h"
#include "tools/admin/commands.h"
#include "tools/admin/office_files.h"
#include "tools/admin/working_dir.h"

namespace kvt::admin {

namespace {

// parseManifest compares the whole first line with this text, so changing it makes every earlier
// backup unreadable as a manifest.
constexpr const char kFormatLine[] = "kvt-backup 1";

// err is passed in rather than read from errno here, because building the message or closing a
// descriptor first could change errno.
Status fileError(const std::string& what, const std::string& path, int err) {
  return Status(err == EACCES || err == EPERM ? kAccessDenied : kIoError,
                "File System Error: cannot " + what + " " + path + ": " + std::strerror(err));
}

}  // namespace

// Values are written unescaped, one to a line, so none may hold a newline; cmdBackup turns those
// in the check's error into spaces before it fills checkFailed.
std::string manifestText(const Manifest& m) {
  std::string t = std::string(kFormatLine) + "\n";
  t += "office " + m.office + "\n";
  t += "taken " + m.taken + "\n";
  for (const auto& [name, bytes] : m.files) t += "file " + name + " " + std::to_string(bytes) + "\n";
  t += "problems " + std::to_string(m.problems) + "\n";
  t += "check " + m.check + "\n";
  if (!m.checkFailed.empty()) t += "check-failed " + m.checkFailed + "\n";
  return t;
}

// After the first line the order is free and lines with an unknown word are skipped. On false, *m
// may be partly filled and must not be used.
bool parseManifest(std::string_view text, Manifest* m, std::string* why) {
  *m = Manifest();
  std::istringstream in{std::string(text)};
  std::string line;
  if (!std::getline(in, line) || line != kFormatLine) {
    *why = "its first line is not \"" + std::string(kFormatLine) + "\"";
    return false;
  }
  bool problems = false;
  while (std::getline(in, line)) {
    std::size_t sp = line.find(' ');
    // "file PATIENT.DAT 4096" gives word "file" and rest "PATIENT.DAT 4096"; a line without a
    // space is all word, with an empty rest.
    std::string word = line.substr(0, sp), rest = sp == std::string::npos ? "" : line.substr(sp + 1);
    if (word == "office") {
      m->office = rest;
    } else if (word == "taken") {
      m->taken = rest;
    } else if (word == "check") {
      m->check = rest;
    } else if (word == "check-failed") {
      // An empty checkFailed means that the check ran, so a line without a reason still has to
      // leave something here.
      m->checkFailed = rest.empty() ? "?" : rest;
    } else if (word == "problems") {
      char* end = nullptr;
      m->problems = std::strtol(rest.c_str(), &end, 10);
      // "3x" stops strtol at the x and is refused. An empty rest needs its own test, since there
      // *end is '\0' as well.
      problems = !rest.empty() && *end == '\0' && m->problems >= 0;
    } else if (word == "file") {
      std::istringstream f(rest);
      std::string name;
      // Stays -1 when the line ends after the name, which the test below then refuses.
      long long bytes = -1;
      f >> name >> bytes;
      const Layout* l = officeLayoutByFileName(name);
      // Only an office file's exact name: nothing from elsewhere is ever put back.
      if (!l || l->fileName != name || bytes < 0) {
        *why = "it names \"" + name + "\", which is no office file";
        return false;
      }
      for (const auto& [seen, size] : m->files)
        if (seen == name) {
          *why = "it names " + name + " twice";
          return false;
        }
      m->files.emplace_back(name, bytes);
    }
  }
  // A valid count of problems and at least one file are required; missing office, taken or check
  // lines are accepted and leave their fields empty.
  if (!problems || m->files.empty()) {
    *why = problems ? "it names no file" : "it says nothing of the check";
    return false;
  }
  return true;
}

int faultPoint(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::atoi(v) : 0;
}

Status symlinkRefused(const std::string& path) { return Status(kAccessDenied, path + ": " + kSymlinkRefusal); }

// The UTC offset keeps the time unambiguous when the clocks go back and a local hour occurs twice.
std::string localTimeText() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S %z", &tm);
  return buf;
}

// Only the file itself is forced to disk. Its name in the directory is not, so a caller that needs
// that syncs the directory afterwards, as cmdBackup does.
Status writeNewFile(const std::string& path, std::string_view bytes) {
  if (isSymbolicLink(path)) return symlinkRefused(path);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0660);
  if (fd < 0) return isSymbolicLink(path) ? symlinkRefused(path) : fileError("create", path, errno);
  // The umask may have taken bits from the mode given to open; this sets them again.
  fchmod(fd, 0660);
  int e = writeAll(fd, bytes.data(), bytes.size());
  if (e == 0 && fsync(fd) != 0) e = errno;
  if (::close(fd) != 0 && e == 0) e = errno;
  // O_EXCL guarantees that this call created the file, so removing it cannot destroy anybody
  // else's.
  if (e != 0) {
    ::unlink(path.c_str());
    return fileError("write", path, e);
  }
  return Status::OK();
}

// A missing file gets a status of its own, kFileNotFound. After a failed read, *bytes holds what
// was read up to then.
Status readWholeFile(const std::string& path, std::string* bytes) {
  bytes->clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    int e = errno;
    if (e == ENOENT) return Status(kFileNotFound, std::string(errorName(kFileNotFound)) + ": " + path);
    return fileError("read", path, e);
  }
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int e = errno;
      ::close(fd);
      return fileError("read", path, e);
    }
    if (n == 0) break;
    bytes->append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return Status::OK();
}

// *kept stays true when like is empty or cannot be examined: there was no owner to keep.
Status copyNewFile(const std::string& from, const std::string& to, const std::string& like, bool* kept) {
  *kept = true;
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return fileError("read", from, errno);
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0660);
  if (out < 0) {
    int e = errno;
    ::close(in);
    return isSymbolicLink(to) ? symlinkRefused(to) : fileError("create", to, e);
  }
  fchmod(out, 0660);
  struct stat owner;
  if (!like.empty() && lstat(like.c_str(), &owner) == 0) {
    // Root gives the file the owner and group; anybody else at least the group.
    uid_t uid = geteuid() == 0 ? owner.st_uid : static_cast<uid_t>(-1);
    // A uid of -1 leaves the owner unchanged. A refused fchown does not fail the copy; only *kept
    // reports it.
    if (fchown(out, uid, owner.st_gid) != 0) *kept = false;
  }
  Status result;
  std::vector<char> buf(1 << 20);
  for (;;) {
    ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result = fileError("read", from, errno);
      break;
    }
    if (n == 0) break;
    if (int e = writeAll(out, buf.data(), static_cast<std::size_t>(n)); e != 0) {
      result = fileError("write", to, e);
      break;
    }
  }
  // The first error is the one returned: fsync is skipped after a failed copy, and a failing close
  // counts only if nothing failed before it.
  if (result && fsync(out) != 0) result = fileError("write", to, errno);
  if (::close(out) != 0 && result) result = fileError("write", to, errno);
  ::close(in);
  if (!result) ::unlink(to.c_str());
  return result;
}

// checkInPlace opens the files by name in the current directory, so this changes the directory of
// the whole process; no other thread may depend on relative paths meanwhile. If dir cannot be
// entered, rc keeps its initial 2.
CheckResult checkIn(const std::string& dir) {
  CheckResult r;
  std::error_code ec;
  WorkingDirectory inside(dir, ec);
  if (ec) {
    r.error = "cannot enter " + dir + ": " + ec.message();
    return r;
  }
  std::ostringstream out, err;
  r.rc = checkInPlace(out, err);  // a copy no station writes
  r.report = out.str();
  std::istringstream lines(r.report);
  for (std::string line; std::getline(lines, line);) {
    // Each violation is one line, so two of them and the line "check: 2 problems in ..." give
    // problems 2 and a summary starting "2 problems in". Any other line printed to out would be
    // counted as a problem.
    if (line.rfind("check: ", 0) == 0) r.summary = line.substr(7);
    else ++r.problems;
  }
  r.error = err.str();
  while (!r.error.empty() && r.error.back() == '\n') r.error.pop_back();
  return r;
}

// The SQLite check of all files comes first, by path, while a relative dir still resolves; only
// then is dir entered, since the store is given a layout and no directory.
Status verifyOfficeFiles(const std::string& dir, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const Layout* l = officeLayoutByFileName(name);
    if (!l || l->byteFile) continue;
    if (Status s = quickCheck(dir + "/" + name); !s) return s;
  }
  std::error_code ec;
  WorkingDirectory inside(dir, ec);
  if (ec) return Status(kIoError, "File System Error: cannot enter " + dir + ": " + ec.message());
  for (const std::string& name : names) {
    const Layout* l = officeLayoutByFileName(name);
    if (!l || l->byteFile) continue;
    // The buffer is declared before the RecordFile that points into it, so it is destroyed after
    // it.
    AnyRecord buffer(*l);
    RecordFile f(*l, buffer.data());
    Status s = f.open();
    // A protected file whose owner password is not this process's setting is still
    // a sound file of its layout: the password is checked after the layout.
    if (!s && s.code() != kBadPassword) return s;
  }
  return Status::OK();
}

}  // namespace kvt::admin
