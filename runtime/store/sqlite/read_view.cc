// Read views across several record files in the SQLite backend (store.h
// ReadView): one more connection on which exactly those files are attached, and
// one read transaction on it across all of them. While the view is active each
// file's statements are its channel on that connection.
//
// Why the view is one moment of all the files:
//  1. begin() starts a deferred read transaction and reads each file's schema
//     cookie in turn; each read takes that file's SHARED lock, kept until the
//     transaction ends. The connection has no busy handler while it does this:
//     a lock not granted at once (a station's commit holds the file PENDING or
//     EXCLUSIVE) ends the transaction, giving back every lock taken, and begin()
//     tries again after a short random pause. So it never waits while keeping a
//     lock (a station committing across files may hold one of them EXCLUSIVE and
//     wait for the SHARED lock this view has on another).
//  2. A commit writes a file only under its EXCLUSIVE lock, which it cannot get
//     while a SHARED lock is on the file, and a commit across files (a posting,
//     a Transaction: one super-journal over the rollback journals) takes the
//     EXCLUSIVE lock of every one of its files before its commit point (the
//     super-journal's deletion) and gives none back until after it. Once begin()
//     holds every SHARED lock at once, at moment T, no commit can touch any of
//     the files until the view ends. A file locked at t <= T shows a commit whose
//     locks it was given after (the commit point came before t, so before T)
//     and none whose locks came later (its commit point comes after the view).
//     A commit across two of the files is therefore either before T in both or
//     after the view in both: two-phase locking, every lock taken before any is
//     given back.
//  3. A station that died inside its commit leaves hot journals; the first
//     reader of each file rolls it back (with the super-journal still there:
//     every file of that commit goes back together), which needs the file
//     writable: the connection is opened read and write unless the files were
//     opened for reading only, and is made query_only so that nothing is ever
//     written through it.
//  4. Reads under a SHARED lock never wait, so the view's reads need no busy
//     handler after begin().
//  5. Each file's page cache on the view's connection is small (a ring): a
//     walk reads each page once, and the memory of the view stays the same
//     however large the files are.
#include <random>
#include <thread>

#include "runtime/store/sqlite/schema.h"
#include "runtime/store/sqlite/sqlite_file.h"

namespace kvt::sqlite {

namespace {

class View final : public backend::ReadView {
 public:
  View() = default;
  View(const View&) = delete;
  View& operator=(const View&) = delete;
  ~View() override {
    end();
    disconnect();
  }

  Status begin(int patienceMs) override {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patienceMs);
    std::minstd_rand rng(static_cast<unsigned>(getpid()) ^
                         static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (;;) {
      std::size_t failed = 0;
      Status error;
      int rc = db ? SQLITE_OK : connect(&failed, &error);
      if (rc == SQLITE_OK) rc = channels[0]->run(Txn::Begin);
      for (std::size_t i = 0; rc == SQLITE_OK && i < members.size(); ++i) {
        failed = i;
        rc = execSql(db, "PRAGMA " + quoted(channels[i]->schema) + ".schema_version");
      }
      if (rc == SQLITE_OK) break;
      if (db && sqlite3_get_autocommit(db) == 0) (void)channels[0]->run(Txn::Rollback);
      const int primary = rc & 0xFF;
      if (primary != SQLITE_BUSY && primary != SQLITE_LOCKED) {
        Status s = error.ok() ? sqlError(members[failed]->layout(), db, rc, "read") : error;
        disconnect();
        return s;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        disconnect();
        return backend::failure(members[failed]->layout(), kFileBusy,
                                "stations kept committing to the files for " + std::to_string(patienceMs / 1000) +
                                    " s");
      }
      std::uniform_int_distribution<int> pause(500, 5000);
      std::this_thread::sleep_for(std::chrono::microseconds(pause(rng)));
    }
    for (std::size_t i = 0; i < members.size(); ++i) members[i]->useChannel(channels[i].get());
    open = true;
    return Status::OK();
  }

  void end() override {
    if (!open) return;
    open = false;
    for (SqliteFile* f : members) {
      f->endWalk();
      f->useChannel(nullptr);
    }
    for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s))
      if (sqlite3_stmt_busy(s)) sqlite3_reset(s);
    // A read transaction's end writes nothing; should it fail, closing the
    // connection ends it.
    if (sqlite3_get_autocommit(db) == 0) (void)channels[0]->run(Txn::Rollback);
  }

  // The connection with every file attached, made without waiting: attaching
  // reads a file's schema, which a station inside its commit makes SQLITE_BUSY
  // (begin() then tries again). Another failure: its code, *error set, *failed
  // the member.
  int connect(std::size_t* failed, Status* error) {
    bool readOnly = false;
    for (SqliteFile* m : members) readOnly = readOnly || m->readOnly();
    *failed = 0;
    Status s = openConnection(members[0]->path(), &db, &busy, readOnly);
    if (!s) {
      *error = backend::failure(members[0]->layout(), kAccessDenied, s.text());
      return SQLITE_CANTOPEN;
    }
    sqlite3_busy_handler(db, nullptr, nullptr);  // note 1: no wait while locks are kept
    int rc = execSql(db, "PRAGMA query_only=ON");
    for (std::size_t i = 0; rc == SQLITE_OK && i < members.size(); ++i) {
      SqliteFile& m = *members[i];
      *failed = i;
      const std::string schema = i == 0 ? "main" : "v" + std::to_string(i);
      if (i > 0) {
        sqlite3_stmt* st = nullptr;
        const std::string sql = "ATTACH DATABASE ?1 AS " + quoted(schema);
        rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        if (rc == SQLITE_OK) {
          sqlite3_bind_text(st, 1, m.path().c_str(), -1, SQLITE_TRANSIENT);
          rc = sqlite3_step(st);
          if (rc == SQLITE_DONE) rc = SQLITE_OK;
          else rc = sqlite3_extended_errcode(db);
          sqlite3_finalize(st);
        }
      }
      // A view is for walks: a small page cache for each file (a ring, as a
      // scanKey()'s), the system's file cache doing the rest, so that a walk of
      // every file costs the memory of none of them.
      if (rc == SQLITE_OK)
        rc = execSql(db, "PRAGMA " + quoted(schema) + ".cache_size=-" + std::to_string(kScanCacheKiB));
      auto ch = std::make_unique<Channel>();
      ch->db = db;
      ch->schema = schema;
      ch->stmts.assign(static_cast<std::size_t>(Op::kCount) * (m.layout().keys.size() + 1), nullptr);
      channels.push_back(std::move(ch));
    }
    const int primary = rc & 0xFF;
    if (rc != SQLITE_OK && primary != SQLITE_BUSY && primary != SQLITE_LOCKED)
      *error = sqlError(members[*failed]->layout(), db, rc, "open");
    if (rc != SQLITE_OK) disconnect();
    return rc;
  }

  void disconnect() {
    channels.clear();
    if (db) sqlite3_close_v2(db);
    db = nullptr;
  }

  sqlite3* db = nullptr;
  BusyState busy;
  std::vector<SqliteFile*> members;
  std::vector<std::unique_ptr<Channel>> channels;  // parallel to members
  bool open = false;
};

}  // namespace

std::unique_ptr<backend::ReadView> SqliteFile::readView(const std::vector<backend::File*>& files, Status*) {
  auto v = std::make_unique<View>();
  for (backend::File* f : files) v->members.push_back(static_cast<SqliteFile*>(f));
  return v;
}

}  // namespace kvt::sqlite
