// Read scopes, holds and writes of a record file of the SQLite backend: the
// deferred read transaction of a scope and the letting go of its snapshot while
// the station waits (design note 10, connection.h), the write transaction of a
// hold (BEGIN IMMEDIATE, design notes 2 and 8), and the statements of add(),
// put() (only the fields that changed) and del().
#include "runtime/store/sqlite/sqlite_file.h"

namespace kvt::sqlite {

Status SqliteFile::beginRead() {
  int rc = own_->run(Txn::Begin);
  if (rc != SQLITE_OK) return sqlFail(rc, "begin");
  reading_ = true;
  readingLink_ = {nullptr, this, &own_->busy, [](void* file) { return static_cast<SqliteFile*>(file)->letGo(); }};
  startReading(&readingLink_);
  return Status::OK();
}

void SqliteFile::endRead() {
  stopReading(&readingLink_);
  reading_ = false;
  endWalk();
  ignoreStatus(commit(),
               "a read transaction writes nothing: a failed commit has rolled back, and the snapshot has ended either "
               "way");
}

// Ends the read transaction of a Reading file when it has taken its lock, and
// begins the next one at once: a deferred BEGIN takes no lock until the next
// read. The statements stepping on the connection (a walk, a scan) are reset
// first; the cursor is values and needs nothing. Returns whether a snapshot ended.
bool SqliteFile::letGo() {
  if (!reading_ || sqlite3_txn_state(own_->db, nullptr) != SQLITE_TXN_READ) return false;
  endWalk();
  for (sqlite3_stmt* s = sqlite3_next_stmt(own_->db, nullptr); s; s = sqlite3_next_stmt(own_->db, s))
    if (sqlite3_stmt_busy(s)) sqlite3_reset(s);
  // A read transaction's end cannot fail but for a lost connection, which the
  // next read reports.
  (void)own_->run(Txn::Commit);
  (void)own_->run(Txn::Begin);
  ++snapshotsEnded_;
  return true;
}

Status SqliteFile::hold() {
  int rc = own_->beginHold(own_->busy);
  if (rc != SQLITE_OK) return sqlFail(rc, "begin");
  return Status::OK();
}

Status SqliteFile::commit() {
  int rc = own_->run(Txn::Commit);
  if (rc != SQLITE_OK) {
    Status s = sqlFail(rc, "commit");
    rollback();
    return s;
  }
  return Status::OK();
}

void SqliteFile::rollback() {
  // A rollback that fails leaves SQLite to roll the journal back on the next
  // read; there is nothing else to do about it.
  if (sqlite3_get_autocommit(own_->db) == 0) (void)own_->run(Txn::Rollback);
}

// The UPDATE of the fields marked changed, bound but for the pointer (bound: the
// parameters bound); null when it cannot be prepared.
sqlite3_stmt* SqliteFile::changedUpdate(const std::vector<bool>& changed, const void* buffer, int* bound) {
  sqlite3_stmt*& s = active_->updates[changed];
  if (!s) {
    s = active_->prepare(changedUpdateSql(layout_, active_->schema, changed));
    if (!s) return nullptr;
  }
  const std::size_t n = layout_.fields.size();
  int at = 1;
  for (std::size_t i = 0; i < n; ++i)
    if (changed[i]) bindField(s, at++, layout_.fields[i], buffer);
  if (layout_.memo && changed[n]) {
    std::string_view m = layout_.memo->getText(buffer);
    sqlite3_bind_text(s, at++, m.data(), static_cast<int>(m.size()), SQLITE_STATIC);
  }
  *bound = at - 1;
  return s;
}

Status SqliteFile::write(backend::Write w, const void* buffer, RecPtr current, const std::vector<bool>* changed,
                         RecPtr* added) {
  using backend::Write;
  int bound = 0;
  sqlite3_stmt* s = w == Write::Update && changed ? changedUpdate(*changed, buffer, &bound) : nullptr;
  if (s) {
    sqlite3_bind_int64(s, bound + 1, current);
  } else if ((s = stmt(w == Write::Insert ? Op::Insert : w == Write::Update ? Op::Update : Op::Delete, -1))) {
    if (w == Write::Delete) {
      sqlite3_bind_int64(s, 1, current);
    } else {
      bindRecord(s, layout_, buffer);
      if (w == Write::Update)
        sqlite3_bind_int64(s, static_cast<int>(layout_.fields.size() + (layout_.memo ? 1 : 0) + 1), current);
    }
  }
  if (!s) return sqlFail(sqlite3_errcode(active_->db), "write");
  StmtReset r{s};
  int rc = sqlite3_step(s);
  if (rc != SQLITE_DONE) return sqlFail(rc, "write");
  if (w == Write::Insert) {
    std::int64_t p = sqlite3_last_insert_rowid(active_->db);
    if (p > INT32_MAX) return fail(kIoError, "record pointers exhausted");
    *added = static_cast<RecPtr>(p);
  } else if (sqlite3_changes(active_->db) == 0) {
    return fail(kRecordNotFound, "");
  }
  return Status::OK();
}

}  // namespace kvt::sqlite
