// SnapshotCopy (see snapshot_copy.h for the design notes).
#include "runtime/store/snapshot_copy.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <thread>

#include "runtime/base/fd_io.h"
#include "runtime/base/own_file.h"

namespace kvt {

struct SnapshotCopy::Source {
  std::string path;
  sqlite3* db = nullptr;
  bool copied = false;  // in this snapshot, and given back
  void giveBack() {
    if (db && sqlite3_get_autocommit(db) == 0) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  ~Source() {
    if (db) sqlite3_close_v2(db);
  }
};

namespace {

constexpr std::size_t kChunk = 1 << 20;
constexpr off_t kSyncStep = 8 << 20;

std::string baseName(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

Status fileError(int code, const std::string& what, const std::string& path, int err) {
  return Status(code, "File System Error: cannot " + what + " " + path + ": " + std::strerror(err));
}

// Forces a copy to disk a few megabytes at a time (note 4): a station's commit
// meanwhile waits for one step of it at most. 0, or the errno that stopped it.
int forceToDisk(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return errno;
  for (off_t at = 0; at < st.st_size; at += kSyncStep)
    if (sync_file_range(fd, at, kSyncStep,
                        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) != 0)
      break;  // fsync below does it all, and reports the error
  return fsync(fd) == 0 ? 0 : errno;
}

// A new file for a copy, 0660 whatever the umask; -1 with errno set on failure.
int createCopy(const std::string& path) {
  // O_EXCL never follows a symbolic link at path; O_NOFOLLOW says so twice.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0660);
  if (fd >= 0) fchmod(fd, 0660);
  return fd;
}

}  // namespace

SnapshotCopy::SnapshotCopy(std::vector<std::string> sources) {
  for (std::string& p : sources) {
    auto s = std::make_unique<Source>();
    s->path = std::move(p);
    sources_.push_back(std::move(s));
  }
}

SnapshotCopy::~SnapshotCopy() {
  giveBack();
  for (int fd : copies_) ::close(fd);
}

void SnapshotCopy::giveBack() {
  for (auto& s : sources_) s->giveBack();
  if (held_)
    heldFor_ = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - since_);
  held_ = false;
}

Status SnapshotCopy::begin(std::chrono::milliseconds patience) {
  if (held_) return Status(kIoError, "File System Error: a snapshot begun twice");
  for (auto& s : sources_) {
    if (s->db) continue;
    struct stat st;
    if (stat(s->path.c_str(), &st) != 0) {
      int e = errno;
      return e == ENOENT ? Status(kFileNotFound, std::string(errorName(kFileNotFound)) + ": " + s->path)
                         : fileError(kAccessDenied, "read", s->path, e);
    }
    // Read and write: a hot journal left by a station that died inside its commit
    // is rolled back when the lock is taken, and that writes the file.
    int rc = sqlite3_open_v2(s->path.c_str(), &s->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
      return Status(kAccessDenied, "File System Error: cannot open " + s->path + ": " + sqlite3_errstr(rc));
    sqlite3_extended_result_codes(s->db, 1);
  }
  std::minstd_rand rng(static_cast<unsigned>(getpid()) ^
                       static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
  const auto deadline = std::chrono::steady_clock::now() + patience;
  attempts_ = 0;
  for (;;) {
    ++attempts_;
    int rc = SQLITE_OK;
    std::size_t at = 0;
    for (; at < sources_.size() && rc == SQLITE_OK; ++at) {
      sqlite3* db = sources_[at]->db;
      rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
      // The first read takes the shared lock (there is no busy handler: a lock
      // not granted at once is SQLITE_BUSY).
      if (rc == SQLITE_OK) rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK) {
      for (auto& s : sources_) s->copied = false;
      held_ = true;
      since_ = std::chrono::steady_clock::now();
      return Status::OK();
    }
    const std::string path = sources_[at - 1]->path;
    const std::string why = sqlite3_errmsg(sources_[at - 1]->db);
    giveBack();
    if ((rc & 0xFF) != SQLITE_BUSY && (rc & 0xFF) != SQLITE_LOCKED) {
      if ((rc & 0xFF) == SQLITE_NOTADB || (rc & 0xFF) == SQLITE_CORRUPT)
        return Status(kBadFile, std::string(errorName(kBadFile)) + ": " + path + " (not an SQLite file: " + why + ")");
      return Status(kIoError, "File System Error: " + path + ": " + why);
    }
    if (std::chrono::steady_clock::now() >= deadline)
      return Status(kFileBusy, std::string(errorName(kFileBusy)) + ": " + baseName(path) +
                                   " (stations kept it busy for " + std::to_string(patience.count() / 1000) + " s)");
    std::uniform_int_distribution<int> pause(200, 2000);
    std::this_thread::sleep_for(std::chrono::microseconds(pause(rng)));
  }
}

Status SnapshotCopy::copyTo(std::size_t i, const std::string& destination, Method method) {
  if (!held_ || i >= sources_.size() || sources_[i]->copied)
    return Status(kIoError, "File System Error: a copy outside a snapshot");
  Source& s = *sources_[i];
  int out = createCopy(destination);
  if (out < 0) {
    const int e = errno;
    if (isSymbolicLink(destination)) return Status(kAccessDenied, destination + ": " + kSymlinkRefusal);
    return fileError(e == EACCES ? kAccessDenied : kIoError, "create", destination, e);
  }
  auto abandon = [&](Status st) {
    ::close(out);
    ::unlink(destination.c_str());
    return st;
  };

  if (method == Method::OnlineBackup) {
    ::close(out);
    out = -1;
    sqlite3* dst = nullptr;
    int rc = sqlite3_open_v2(destination.c_str(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK)
      rc = sqlite3_exec(dst, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
      // Inside the source's open read transaction: the backup keeps it (and the lock).
      sqlite3_backup* b = sqlite3_backup_init(dst, "main", s.db, "main");
      if (!b) {
        rc = sqlite3_errcode(dst);
      } else {
        rc = sqlite3_backup_step(b, -1);
        int done = sqlite3_backup_finish(b);
        if (rc == SQLITE_DONE) rc = done;
      }
    }
    std::string why = dst ? sqlite3_errmsg(dst) : sqlite3_errstr(rc);
    if (dst) sqlite3_close_v2(dst);
    if (rc != SQLITE_OK) {
      ::unlink(destination.c_str());
      return Status(kIoError, "File System Error: cannot copy " + s.path + " to " + destination + ": " + why);
    }
    out = ::open(destination.c_str(), O_RDONLY | O_CLOEXEC);  // to force it to disk in end()
    if (out < 0) return fileError(kIoError, "open", destination, errno);
    struct stat st;
    if (fstat(out, &st) == 0) bytes_ += st.st_size;
    copies_.push_back(out);
    copyNames_.push_back(destination);
    s.copied = true;
    s.giveBack();
    return Status::OK();
  }

  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(s.db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
    return abandon(Status(kIoError, "File System Error: no open file behind " + s.path));
  sqlite3_int64 size = 0;
  if (file->pMethods->xFileSize(file, &size) != SQLITE_OK)
    return abandon(Status(kIoError, "File System Error: cannot read the size of " + s.path));
  std::vector<char> buf(kChunk);
  for (sqlite3_int64 at = 0; at < size;) {
    const int n = static_cast<int>(std::min<sqlite3_int64>(kChunk, size - at));
    if (file->pMethods->xRead(file, buf.data(), n, at) != SQLITE_OK)
      return abandon(Status(kIoError, "File System Error: cannot read " + s.path));
    // The header's read and write versions: 2 is WAL (note 6).
    if (at == 0 && n >= 20 && (buf[18] == 2 || buf[19] == 2))
      return abandon(Status(kBadFile, std::string(errorName(kBadFile)) + ": " + s.path +
                                          " (in WAL mode, which the suite never uses; open it once with a program"
                                          " of the suite, which puts it back to a rollback journal)"));
    if (int e = writeAll(out, buf.data(), static_cast<std::size_t>(n)); e != 0)
      return abandon(fileError(kIoError, "write", destination, e));
    at += n;
  }
  bytes_ += size;
  copies_.push_back(out);
  copyNames_.push_back(destination);
  s.copied = true;
  s.giveBack();  // note 1
  return Status::OK();
}

Status SnapshotCopy::end() {
  giveBack();
  Status result;
  for (std::size_t i = 0; i < copies_.size(); ++i) {
    if (int e = forceToDisk(copies_[i]); e != 0 && result) result = fileError(kIoError, "write", copyNames_[i], e);
    if (::close(copies_[i]) != 0 && result) result = fileError(kIoError, "write", copyNames_[i], errno);
  }
  copies_.clear();
  copyNames_.clear();
  return result;
}

Status quickCheck(const std::string& path) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  std::string problems;
  if (rc == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(3)", -1, &st, nullptr);
    while (rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
      std::string line = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      if (line != "ok") problems += (problems.empty() ? "" : "; ") + line;
    }
    if (rc == SQLITE_OK) rc = sqlite3_finalize(st);
  }
  if (rc != SQLITE_OK) problems = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  sqlite3_close_v2(db);
  if (problems.empty()) return Status::OK();
  return Status(kBadFile, std::string(errorName(kBadFile)) + ": " + path + " (not a sound database: " + problems + ")");
}

Status syncPath(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fileError(kIoError, "open", path, errno);
  int rc = fsync(fd);
  int e = errno;
  ::close(fd);
  if (rc != 0) return fileError(kIoError, "write", path, e);
  return Status::OK();
}

}  // namespace kvt
