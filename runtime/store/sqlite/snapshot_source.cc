// The SQLite side of the snapshot copy (snapshot_copy.h): a connection per
// source file whose read transaction takes the shared lock without waiting, the
// file's bytes read through that connection's own open file (its VFS), the
// online backup, and the integrity check of a copy.
#include <sqlite3.h>

#include <algorithm>
#include <vector>

#include "runtime/store/backend.h"

namespace kvt::sqlite {

namespace {

class Source final : public backend::SnapshotSource {
 public:
  explicit Source(std::string path) : path_(std::move(path)) {}
  ~Source() override {
    if (db_) sqlite3_close_v2(db_);
  }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  Status open() override {
    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
      return Status(kAccessDenied, "File System Error: cannot open " + path_ + ": " + sqlite3_errstr(rc));
    sqlite3_extended_result_codes(db_, 1);
    return Status::OK();
  }

  Lock lock(std::string* why, bool* notAStoreFile) override {
    int rc = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    // The first read takes the shared lock (there is no busy handler: a lock
    // not granted at once is SQLITE_BUSY).
    if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return Lock::Taken;
    *why = sqlite3_errmsg(db_);
    if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED) return Lock::Busy;
    *notAStoreFile = (rc & 0xFF) == SQLITE_NOTADB || (rc & 0xFF) == SQLITE_CORRUPT;
    return Lock::Failed;
  }

  void giveBack() override {
    // A read transaction's end writes nothing; should it fail, closing the
    // connection ends it.
    if (db_ && sqlite3_get_autocommit(db_) == 0) (void)sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }

  Status readBytes(std::size_t chunk, Status (*sink)(void* context, const char* data, std::size_t n), void* context,
                   std::int64_t* size) override {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
      return Status(kIoError, "File System Error: no open file behind " + path_);
    sqlite3_int64 total = 0;
    if (file->pMethods->xFileSize(file, &total) != SQLITE_OK)
      return Status(kIoError, "File System Error: cannot read the size of " + path_);
    std::vector<char> buf(chunk);
    for (sqlite3_int64 at = 0; at < total;) {
      const int n = static_cast<int>(std::min<sqlite3_int64>(static_cast<sqlite3_int64>(chunk), total - at));
      if (file->pMethods->xRead(file, buf.data(), n, at) != SQLITE_OK)
        return Status(kIoError, "File System Error: cannot read " + path_);
      // The header's read and write versions: 2 is WAL (snapshot_copy.h note 6).
      if (at == 0 && n >= 20 && (buf[18] == 2 || buf[19] == 2))
        return Status(kBadFile, std::string(errorName(kBadFile)) + ": " + path_ +
                                    " (in WAL mode, which the suite never uses; open it once with a program"
                                    " of the suite, which puts it back to a rollback journal)");
      if (Status s = sink(context, buf.data(), static_cast<std::size_t>(n)); !s) return s;
      at += n;
    }
    *size = total;
    return Status::OK();
  }

  Status backupTo(const std::string& destination) override {
    sqlite3* dst = nullptr;
    int rc = sqlite3_open_v2(destination.c_str(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK)
      rc = sqlite3_exec(dst, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
      // Inside the source's open read transaction: the backup keeps it (and the lock).
      sqlite3_backup* b = sqlite3_backup_init(dst, "main", db_, "main");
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
    if (rc != SQLITE_OK)
      return Status(kIoError, "File System Error: cannot copy " + path_ + " to " + destination + ": " + why);
    return Status::OK();
  }

 private:
  std::string path_;
  sqlite3* db_ = nullptr;
};

}  // namespace

}  // namespace kvt::sqlite

namespace kvt::backend {

std::unique_ptr<SnapshotSource> newSnapshotSource(const std::string& path) {
  return std::make_unique<sqlite::Source>(path);
}

std::string soundnessProblems(const std::string& path) {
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
  return problems;
}

}  // namespace kvt::backend
