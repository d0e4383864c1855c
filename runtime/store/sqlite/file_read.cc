// Direct reads and counts of a record file of the SQLite backend: by key value,
// by record pointer, by position in a key's order, and the counts of records.
#include "runtime/store/sqlite/sqlite_file.h"

namespace kvt::sqlite {

// Steps a bound count query; -1 on error.
std::int64_t SqliteFile::countOf(sqlite3_stmt* s) {
  if (!s) return -1;
  StmtReset r{s};
  if (sqlite3_step(s) != SQLITE_ROW) return -1;
  return sqlite3_column_int64(s, 0);
}

std::int64_t SqliteFile::count() { return countOf(stmt(Op::Count, -1)); }

std::int64_t SqliteFile::countUpTo(std::int64_t atMost) {
  sqlite3_stmt* s = stmt(Op::CountUpTo, -1);
  if (s) sqlite3_bind_int64(s, 1, atMost);
  return countOf(s);
}

// Steps a bound one-row query and decodes the row into `into`; the statement is
// reset. notFound is the error when there is no row.
Status SqliteFile::readRow(sqlite3_stmt* s, int notFound, void* into, std::int64_t* ptr) {
  StmtReset r{s};
  int rc = sqlite3_step(s);
  if (rc == SQLITE_DONE) return fail(notFound, notFound == kEndOfFile ? "no more records" : "");
  if (rc != SQLITE_ROW) return sqlFail(rc, "read");
  std::string fault;
  if (!decoder_.row(s, into, ptr, &fault)) return fail(kBadFile, "record " + std::to_string(*ptr) + ": " + fault);
  return Status::OK();
}

Status SqliteFile::readByKey(int key, const void* keyValues, void* into, std::int64_t* ptr) {
  sqlite3_stmt* s = stmt(Op::GetEq, key);
  if (!s) return sqlFail(sqlite3_errcode(active_->db), "read");
  bindKey(s, layout_, key, keyValues);
  return readRow(s, kRecordNotFound, into, ptr);
}

Status SqliteFile::readByPointer(RecPtr pointer, void* into, std::int64_t* ptr) {
  sqlite3_stmt* s = stmt(Op::ByPtr, -1);
  if (!s) return sqlFail(sqlite3_errcode(active_->db), "read");
  sqlite3_bind_int64(s, 1, pointer);
  return readRow(s, kRecordNotFound, into, ptr);
}

Status SqliteFile::readAtPosition(int key, std::int64_t pos, void* into, std::int64_t* ptr) {
  sqlite3_stmt* s = stmt(Op::First, key);
  if (!s) return sqlFail(sqlite3_errcode(active_->db), "read");
  sqlite3_bind_int64(s, 1, pos - 1);
  return readRow(s, kRecordNotFound, into, ptr);
}

Status SqliteFile::countBefore(int key, const void* rec, std::int64_t ptr, std::int64_t* before) {
  sqlite3_stmt* c = stmt(Op::CountLt, key);
  if (!c) return sqlFail(sqlite3_errcode(active_->db), "count");
  bindOrder(c, layout_, key, rec, ptr);
  StmtReset r{c};
  int rc = sqlite3_step(c);
  if (rc != SQLITE_ROW) return sqlFail(rc, "count");
  *before = sqlite3_column_int64(c, 0);
  return Status::OK();
}

}  // namespace kvt::sqlite
