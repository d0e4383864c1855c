// SnapshotCopy (see snapshot_copy.h for the design notes).
#include "runtime/store/snapshot_copy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

#include "runtime/base/fd_io.h"
#include "runtime/base/own_file.h"
#include "runtime/store/backend.h"

namespace kvt {

namespace {

// A read-only shared map of a file's first bytes; none when at is null.
struct Map {
  const char* at = nullptr;
  std::size_t length = 0;
  void make(int fd, std::int64_t bytes) {
    if (bytes <= 0) return;
    void* p = ::mmap(nullptr, static_cast<std::size_t>(bytes), PROT_READ, MAP_SHARED | MAP_POPULATE, fd, 0);
    if (p == MAP_FAILED) return;  // then the bytes are read, not compared (note 7)
    at = static_cast<const char*>(p);
    length = static_cast<std::size_t>(bytes);
  }
  void unmap() {
    if (at) ::munmap(const_cast<char*>(at), length);
    at = nullptr;
    length = 0;
  }
};

}  // namespace

struct SnapshotCopy::Source {
  std::string path;
  std::unique_ptr<backend::SnapshotSource> db;  // the backend's connection to it
  bool copied = false;                          // in this snapshot, and given back
  int fd = -1;  // the connection's own descriptor of the file (note 8); never closed here
  dev_t dev = 0;
  ino_t ino = 0;
  // The copy ahead (note 7): its name (empty when none), its descriptor, whether
  // it was copied under the file's own lock as of the change counter and size.
  std::string ahead;
  int out = -1;
  bool whole = false;
  std::uint32_t counter = 0;
  std::int64_t size = 0;
  Map source, copy;  // both made ahead; given up once the file is copied

  void giveBack() {
    if (db) db->giveBack();
  }
  void dropAhead() {
    source.unmap();
    copy.unmap();
    if (out >= 0) ::close(out);
    out = -1;
  }
};

namespace {

constexpr std::size_t kChunk = 1 << 20;
constexpr off_t kSyncStep = 8 << 20;
constexpr std::int64_t kWholeAhead = 4 << 20;    // copied ahead under the file's own lock (note 7)
constexpr std::int64_t kBlock = 4096;            // compared and written again as one
constexpr std::int64_t kThreadShare = 16 << 20;  // the least a compare thread of its own takes
constexpr unsigned kCompareThreads = 4;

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
  // Read and write: a copy made ahead is mapped to be compared (note 7).
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0660);
  if (fd >= 0) fchmod(fd, 0660);
  return fd;
}

// The descriptors of this process open on the file dev/ino, as /proc/self/fd
// lists them (each looked at with fstat: nothing is opened on the file itself).
std::vector<int> descriptorsOf(dev_t dev, ino_t ino) {
  std::vector<int> fds;
  DIR* d = ::opendir("/proc/self/fd");
  if (!d) return fds;
  const int own = ::dirfd(d);
  while (const dirent* e = ::readdir(d)) {
    char* end = nullptr;
    const long n = std::strtol(e->d_name, &end, 10);
    struct stat st;
    if (end == e->d_name || *end != '\0' || n == own) continue;
    if (::fstat(static_cast<int>(n), &st) == 0 && st.st_dev == dev && st.st_ino == ino)
      fds.push_back(static_cast<int>(n));
  }
  ::closedir(d);
  return fds;
}

// 0, or the errno of a write of exactly n bytes at offset at.
int writeAllAt(int fd, const char* data, std::int64_t n, std::int64_t at) {
  while (n > 0) {
    const ssize_t w = ::pwrite(fd, data, static_cast<std::size_t>(n), at);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return w < 0 ? errno : EIO;
    data += w;
    n -= w;
    at += w;
  }
  return 0;
}

// The file change counter in a database header (bytes 24 to 27, big-endian).
std::uint32_t changeCounter(const unsigned char* header) {
  return static_cast<std::uint32_t>(header[24]) << 24 | static_cast<std::uint32_t>(header[25]) << 16 |
         static_cast<std::uint32_t>(header[26]) << 8 | header[27];
}

// Compares the first length bytes of from and to a block at a time and writes
// every block of from that differs into out at its offset, in up to
// kCompareThreads threads. 0, or the errno of a write that failed; *written: the
// bytes written.
int rewriteDiffering(const char* from, const char* to, std::int64_t length, int out, std::int64_t* written) {
  std::atomic<std::int64_t> bytes{0};
  std::atomic<int> failure{0};
  auto part = [&](std::int64_t lo, std::int64_t hi) {
    constexpr std::int64_t kStride = 16 * kBlock;
    for (std::int64_t at = lo; at < hi && failure == 0; at += kStride) {
      const std::int64_t n = std::min(kStride, hi - at);
      if (std::memcmp(from + at, to + at, static_cast<std::size_t>(n)) == 0) continue;
      for (std::int64_t b = at; b < at + n; b += kBlock) {
        const std::int64_t m = std::min(kBlock, at + n - b);
        if (std::memcmp(from + b, to + b, static_cast<std::size_t>(m)) == 0) continue;
        if (int e = writeAllAt(out, from + b, m, b); e != 0) {
          failure = e;
          return;
        }
        bytes += m;
      }
    }
  };
  unsigned parts = static_cast<unsigned>(std::min<std::int64_t>(kCompareThreads, length / kThreadShare));
  parts = std::max(1u, std::min(parts, std::max(1u, std::thread::hardware_concurrency())));
  const std::int64_t share = (length / parts + kBlock - 1) / kBlock * kBlock;
  std::vector<std::thread> threads;
  for (unsigned k = 1; k < parts; ++k) {
    const std::int64_t lo = std::min(length, share * k), hi = k + 1 == parts ? length : std::min(length, lo + share);
    try {
      threads.emplace_back(part, lo, hi);
    } catch (const std::system_error&) {
      part(lo, hi);  // no thread to be had: compared here
    }
  }
  part(0, std::min(length, share));
  for (std::thread& t : threads) t.join();
  *written = bytes;
  return failure;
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
  for (auto& s : sources_) s->dropAhead();
  for (int fd : copies_) ::close(fd);
}

void SnapshotCopy::giveBack() {
  for (auto& s : sources_) s->giveBack();
  if (held_)
    heldFor_ = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - since_);
  held_ = false;
}

Status SnapshotCopy::openSources() {
  for (auto& s : sources_) {
    if (s->db) continue;  // opened before (also when that failed)
    struct stat st;
    if (stat(s->path.c_str(), &st) != 0) {
      int e = errno;
      return e == ENOENT ? Status(kFileNotFound, std::string(errorName(kFileNotFound)) + ": " + s->path)
                         : fileError(kAccessDenied, "read", s->path, e);
    }
    // The descriptor the opening adds is the connection's own (note 8).
    const std::vector<int> before = descriptorsOf(st.st_dev, st.st_ino);
    s->db = backend::newSnapshotSource(s->path);
    if (Status opened = s->db->open(); !opened) return opened;
    std::vector<int> added;
    for (int fd : descriptorsOf(st.st_dev, st.st_ino))
      if (std::find(before.begin(), before.end(), fd) == before.end()) added.push_back(fd);
    if (added.size() == 1) {
      s->fd = added[0];
      s->dev = st.st_dev;
      s->ino = st.st_ino;
    }
  }
  return Status::OK();
}

Status SnapshotCopy::precopy(std::size_t i, const std::string& destination) {
  if (held_ || i >= sources_.size() || !sources_[i]->ahead.empty())
    return Status(kIoError, "File System Error: a copy ahead out of turn");
  if (Status opened = openSources(); !opened) return opened;
  Source& s = *sources_[i];
  struct stat st;
  if (s.fd < 0 || fstat(s.fd, &st) != 0) return Status::OK();  // copied whole by copyTo() (note 8)
  int out = createCopy(destination);
  if (out < 0) {
    const int e = errno;
    if (isSymbolicLink(destination)) return Status(kAccessDenied, destination + ": " + kSymlinkRefusal);
    return fileError(e == EACCES ? kAccessDenied : kIoError, "create", destination, e);
  }
  auto abandon = [&](Status failed) {
    ::close(out);
    ::unlink(destination.c_str());
    return failed;
  };
  struct Sink {
    int out;
    const std::string& destination;
    unsigned char header[100];
    std::int64_t at;
    static Status write(void* context, const char* data, std::size_t n) {
      auto* sink = static_cast<Sink*>(context);
      if (sink->at < 100) std::memcpy(sink->header + sink->at, data, std::min<std::size_t>(n, 100 - sink->at));
      sink->at += static_cast<std::int64_t>(n);
      if (int e = writeAll(sink->out, data, n); e != 0) return fileError(kIoError, "write", sink->destination, e);
      return Status::OK();
    }
  } sink{out, destination, {}, 0};

  std::int64_t size = 0;
  bool whole = false;
  if (st.st_size <= kWholeAhead) {
    // Under the file's own lock when it is to be had soon: a station inside its
    // commit is waited for a few times, never long.
    std::minstd_rand rng(static_cast<unsigned>(getpid()) ^ static_cast<unsigned>(i));
    for (int tries = 0; tries < 10 && !whole; ++tries) {
      std::string why;
      bool notAStoreFile = false;
      const auto lock = s.db->lock(&why, &notAStoreFile);
      if (lock == backend::SnapshotSource::Lock::Taken) {
        Status read = s.db->readBytes(kChunk, &Sink::write, &sink, &size);
        s.giveBack();
        if (!read) return abandon(read);
        whole = size >= 100;
        break;
      }
      s.giveBack();
      if (lock == backend::SnapshotSource::Lock::Failed) break;  // begin() says why
      std::uniform_int_distribution<int> pause(200, 2000);
      std::this_thread::sleep_for(std::chrono::microseconds(pause(rng)));
    }
  }
  if (!whole) {
    if (ftruncate(out, 0) != 0 || lseek(out, 0, SEEK_SET) != 0)
      return abandon(fileError(kIoError, "write", destination, errno));
    std::vector<char> buf(kChunk);
    for (size = 0;;) {
      const ssize_t n = ::pread(s.fd, buf.data(), buf.size(), size);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return abandon(fileError(kIoError, "read", s.path, errno));
      if (n == 0) break;
      if (int e = writeAll(out, buf.data(), static_cast<std::size_t>(n)); e != 0)
        return abandon(fileError(kIoError, "write", destination, e));
      size += n;
    }
  }
  if (int e = forceToDisk(out); e != 0) return abandon(fileError(kIoError, "write", destination, e));
  s.ahead = destination;
  s.out = out;
  s.whole = whole;
  s.counter = whole ? changeCounter(sink.header) : 0;
  s.size = size;
  s.copy.make(out, size);
  if (fstat(s.fd, &st) == 0) s.source.make(s.fd, st.st_size);
  return Status::OK();
}

// Under the snapshot: the copy ahead of s brought up to date (note 7), given the
// file's size and header now.
Status SnapshotCopy::catchUp(Source& s, const std::string& destination) {
  struct stat st;
  if (fstat(s.fd, &st) != 0 || st.st_dev != s.dev || st.st_ino != s.ino)
    return fileError(kIoError, "read", s.path, fstat(s.fd, &st) != 0 ? errno : ESTALE);
  const std::int64_t size = st.st_size;
  unsigned char header[100] = {};
  if (size >= 100 && ::pread(s.fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header))
    return fileError(kIoError, "read", s.path, errno ? errno : EIO);
  if (size >= 20 && (header[18] == 2 || header[19] == 2)) {
    // In WAL mode: refused as a copy of its bytes would be (note 6).
    std::int64_t ignored = 0;
    Status refused = s.db->readBytes(
        kChunk, [](void*, const char*, std::size_t) { return Status::OK(); }, nullptr, &ignored);
    return refused ? Status(kBadFile, std::string(errorName(kBadFile)) + ": " + s.path + " (in WAL mode)") : refused;
  }
  std::int64_t written = 0;
  if (!(s.whole && size == s.size && changeCounter(header) == s.counter)) {
    const std::int64_t compared = std::min<std::int64_t>(
        {size, static_cast<std::int64_t>(s.source.length), static_cast<std::int64_t>(s.copy.length)});
    if (compared > 0)
      if (int e = rewriteDiffering(s.source.at, s.copy.at, compared, s.out, &written); e != 0)
        return fileError(kIoError, "write", destination, e);
    std::vector<char> buf(compared < size ? kChunk : 0);
    for (std::int64_t at = compared; at < size;) {
      const ssize_t n =
          ::pread(s.fd, buf.data(), static_cast<std::size_t>(std::min<std::int64_t>(kChunk, size - at)), at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return fileError(kIoError, "read", s.path, n < 0 ? errno : EIO);
      if (int e = writeAllAt(s.out, buf.data(), n, at); e != 0) return fileError(kIoError, "write", destination, e);
      at += n;
      written += n;
    }
    if (ftruncate(s.out, size) != 0) return fileError(kIoError, "write", destination, errno);
  }
  bytes_ += size;
  heldBytes_ += written;
  copies_.push_back(s.out);
  copyNames_.push_back(destination);
  s.out = -1;
  s.copied = true;
  s.giveBack();  // note 1; the maps go after
  s.dropAhead();
  return Status::OK();
}

Status SnapshotCopy::begin(std::chrono::milliseconds patience) {
  if (held_) return Status(kIoError, "File System Error: a snapshot begun twice");
  if (Status opened = openSources(); !opened) return opened;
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
  if (!s.ahead.empty()) {
    if (method != Method::Pages)
      return Status(kIoError, "File System Error: a copy ahead is brought up to date as pages");
    if (destination != s.ahead) return Status(kIoError, "File System Error: a copy ahead to another name");
    Status caught = catchUp(s, destination);
    if (!caught) {
      s.dropAhead();
      ::unlink(destination.c_str());
    }
    return caught;
  }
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
