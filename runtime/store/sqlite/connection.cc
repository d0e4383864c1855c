// SQLite connections of the store (see connection.h for design notes 1, 2, 8
// and 10).
#include "runtime/store/sqlite/connection.h"

#include <unistd.h>

#include <thread>

#include "runtime/store/backend.h"
#include "runtime/store/sqlite/schema.h"
#include "runtime/store/store.h"

namespace kvt::sqlite {

namespace {

// The files that are Reading (inside a ReadScope or a scanKey()), each linked in
// by its ReadingLink while it is. The list is the thread's own: a station is one
// thread of control (a program has one; a test may run several stations as
// threads), and a file is used by one thread only. A trivial thread_local, so
// that files that are program-wide objects can still unlink at their close.
thread_local ReadingLink* gReading = nullptr;

// Ends the read snapshots that this thread keeps on files other than the one
// whose connection waits (design note 10).
void letGoOfReadSnapshots(const BusyState* waiting) {
  for (ReadingLink* r = gReading; r; r = r->next)
    if (r->busy != waiting) r->letGo(r->file);
}

int busyHandler(void* arg, int count) {
  auto* b = static_cast<BusyState*>(arg);
  auto now = std::chrono::steady_clock::now();
  if (count == 0) {
    b->start = now;
    if (b->forHold)
      for (WaitMark* m : b->marks) m->announce();
  }
  // Before every pause, not only the first: a snapshot taken again meanwhile
  // (nothing reads while this waits, but a handler may be entered anew) goes too.
  letGoOfReadSnapshots(b);
  if (now - b->start >= std::chrono::milliseconds(store::busyTimeoutMs())) return 0;
  std::uniform_int_distribution<int> pause(100, 1000);
  std::this_thread::sleep_for(std::chrono::microseconds(pause(b->rng)));
  return 1;
}

}  // namespace

void startReading(ReadingLink* link) {
  link->next = gReading;
  gReading = link;
}

void stopReading(ReadingLink* link) {
  for (ReadingLink** at = &gReading; *at; at = &(*at)->next)
    if (*at == link) {
      *at = link->next;
      link->next = nullptr;
      return;
    }
}

Channel::~Channel() {
  for (sqlite3_stmt* s : txn) sqlite3_finalize(s);
  for (sqlite3_stmt* s : stmts) sqlite3_finalize(s);
  for (auto& [fields, s] : updates) sqlite3_finalize(s);
  if (ownsDb) sqlite3_close_v2(db);
}

int Channel::run(Txn t) {
  static const char* const kSql[] = {"BEGIN", "BEGIN IMMEDIATE", "COMMIT", "ROLLBACK"};
  sqlite3_stmt*& s = txn[static_cast<int>(t)];
  if (!s && sqlite3_prepare_v3(db, kSql[static_cast<int>(t)], -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
    return sqlite3_errcode(db);
  int rc = sqlite3_step(s);
  sqlite3_reset(s);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int Channel::beginHold(BusyState& connection) {
  connection.forHold = true;
  int rc = run(Txn::BeginImmediate);
  connection.forHold = false;
  for (WaitMark* m : connection.marks) m->withdraw();
  return rc;
}

sqlite3_stmt* Channel::prepare(const std::string& sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) return nullptr;
  return s;
}

Status openConnection(const std::string& path, sqlite3** db, BusyState* busy, bool readOnly) {
  // NOFOLLOW: the path is the physical directory (getcwd) and the file's name, so
  // it refuses only a symbolic link put at the name since it was looked at.
  int rc = sqlite3_open_v2(path.c_str(), db,
                           (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX |
                               SQLITE_OPEN_NOFOLLOW,
                           nullptr);
  if (rc != SQLITE_OK) return Status(rc, *db ? sqlite3_errmsg(*db) : sqlite3_errstr(rc));
  sqlite3_extended_result_codes(*db, 1);
  sqlite3_busy_handler(*db, busyHandler, busy);
  // A connection that cannot turn this off still reads its own files only; the
  // schema check that follows refuses anything else.
  (void)execSql(*db, "PRAGMA trusted_schema=OFF");
  return Status::OK();
}

int configure(sqlite3* db, const std::string& schema) {
  const std::string q = quoted(schema);
  int rc = execSql(db, "PRAGMA " + q + ".journal_mode=TRUNCATE");
  if (rc == SQLITE_OK) rc = execSql(db, "PRAGMA " + q + ".synchronous=FULL");
  // A batch of writes (a billing run) touches pages all over the key indexes; a
  // cache too small for them spills in the middle of the transaction, and every
  // spill costs a sync of the journal. The cache only grows as far as it is used.
  if (rc == SQLITE_OK) rc = execSql(db, "PRAGMA " + q + ".cache_size=-" + std::to_string(kCacheKiB));
  return rc;
}

int execSql(sqlite3* db, const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }

Status sqlError(const Layout& layout, sqlite3* db, int rc, const char* what) {
  auto fail = [&](int code, const std::string& text) { return backend::failure(layout, code, text); };
  std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  std::string detail = std::string(what) + ": " + msg;
  switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return fail(kFileBusy, "waited " + std::to_string(store::busyTimeoutMs() / 1000) + " s for another station");
    case SQLITE_CONSTRAINT:
      if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY) return fail(kDuplicateKey, "");
      return fail(kBadFile, detail);
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return fail(kBadFile, "not a data file of this system: " + msg);
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
    case SQLITE_AUTH: return fail(kAccessDenied, detail);
    default: return fail(kIoError, detail);
  }
}

}  // namespace kvt::sqlite
