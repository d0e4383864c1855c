// SnapshotCopy (see snapshot_copy.h for the design notes).
#include "runtime/store/snapshot_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <thread>

#include "runtime/base/fd_io.h"
#include "runtime/base/own_file.h"
#include "runtime/store/backend.h"

namespace kvt {

struct SnapshotCopy::Source {
  std::string path;
  std::unique_ptr<backend::SnapshotSource> db;  // the backend's connection to it
  bool copied = false;                          // in this snapshot, and given back
  void giveBack() {
    if (db) db->giveBack();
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
    if (s->db) continue;  // opened before (also when that failed)
    struct stat st;
    if (stat(s->path.c_str(), &st) != 0) {
      int e = errno;
      return e == ENOENT ? Status(kFileNotFound, std::string(errorName(kFileNotFound)) + ": " + s->path)
                         : fileError(kAccessDenied, "read", s->path, e);
    }
    s->db = backend::newSnapshotSource(s->path);
    if (Status opened = s->db->open(); !opened) return opened;
  }
  std::minstd_rand rng(static_cast<unsigned>(getpid()) ^
                       static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
  const auto deadline = std::chrono::steady_clock::now() + patience;
  attempts_ = 0;
  for (;;) {
    ++attempts_;
    using Lock = backend::SnapshotSource::Lock;
    Lock lock = Lock::Taken;
    std::string why;
    bool notAStoreFile = false;
    std::size_t at = 0;
    for (; at < sources_.size() && lock == Lock::Taken; ++at) lock = sources_[at]->db->lock(&why, &notAStoreFile);
    if (lock == Lock::Taken) {
      for (auto& s : sources_) s->copied = false;
      held_ = true;
      since_ = std::chrono::steady_clock::now();
      return Status::OK();
    }
    const std::string path = sources_[at - 1]->path;
    giveBack();
    if (lock == Lock::Failed) {
      if (notAStoreFile)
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
    if (Status copied = s.db->backupTo(destination); !copied) {
      ::unlink(destination.c_str());
      return copied;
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

  struct Sink {
    int out;
    const std::string& destination;
    static Status write(void* context, const char* data, std::size_t n) {
      auto* sink = static_cast<Sink*>(context);
      if (int e = writeAll(sink->out, data, n); e != 0) return fileError(kIoError, "write", sink->destination, e);
      return Status::OK();
    }
  } sink{out, destination};
  std::int64_t size = 0;
  if (Status read = s.db->readBytes(kChunk, &Sink::write, &sink, &size); !read) return abandon(read);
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
  const std::string problems = backend::soundnessProblems(path);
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
