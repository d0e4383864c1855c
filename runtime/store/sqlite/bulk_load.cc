// Bulk loads of the SQLite backend (store.h BulkLoad).
//
// Design notes:
//  9. A bulk load is a hold of the file's own connection in which the key indexes
//     are dropped, the rows inserted, and the indexes created again from the very
//     statements the schema check expects (schema.h); one commit ends it. A crash
//     before the commit leaves a hot journal that puts the indexes back. A unique
//     index that cannot be built names its duplicates by a window query, and the
//     load is rolled back.
#include "runtime/store/sqlite/schema.h"
#include "runtime/store/sqlite/sqlite_file.h"

namespace kvt::sqlite {

// A hold on an empty file with its indexes dropped; a file with records is
// released again.
Status SqliteFile::loadBegin(bool* loading) {
  *loading = false;
  Status s = hold();
  if (!s) return s;
  sqlite3_stmt* c = stmt(Op::CountUpTo, -1);
  if (c) sqlite3_bind_int64(c, 1, 1);
  const std::int64_t n = countOf(c);
  if (n != 0) {
    rollback();
    return n < 0 ? sqlFail(sqlite3_errcode(own_->db), "count") : Status::OK();
  }
  for (const KeyDesc& k : layout_.keys) {
    int rc = execSql(own_->db, "DROP INDEX " + quoted("main") + "." + indexName(k));
    if (rc != SQLITE_OK) {
      s = sqlFail(rc, "drop index");
      rollback();
      return s;
    }
  }
  *loading = true;
  return Status::OK();
}

Status SqliteFile::loadAdd(const void* buffer, RecPtr* added) {
  sqlite3_stmt* s = stmt(Op::Insert, -1);
  if (!s) return sqlFail(sqlite3_errcode(own_->db), "write");
  bindRecord(s, layout_, buffer);
  StmtReset r{s};
  int rc = sqlite3_step(s);
  if (rc != SQLITE_DONE) return sqlFail(rc, "write");
  std::int64_t p = sqlite3_last_insert_rowid(own_->db);
  if (p > INT32_MAX) return fail(kIoError, "record pointers exhausted");
  *added = static_cast<RecPtr>(p);
  return Status::OK();
}

// Every record of a unique key whose value a lower pointer has, with the lowest.
Status SqliteFile::findDuplicates(int key, std::vector<BulkLoad::Duplicate>* duplicates) {
  const std::string sql = duplicatesSql(layout_, key);
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(own_->db, sql.c_str(), -1, &st, nullptr);
  if (rc == SQLITE_OK) {
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
      duplicates->push_back(
          {key, static_cast<RecPtr>(sqlite3_column_int64(st, 0)), static_cast<RecPtr>(sqlite3_column_int64(st, 1))});
  }
  sqlite3_finalize(st);
  return rc == SQLITE_DONE ? Status::OK() : sqlFail(rc, "find duplicates");
}

// The unique indexes first: when one of them cannot be built, the others are not
// worth building.
Status SqliteFile::loadFinish(bool keep, std::vector<BulkLoad::Duplicate>* duplicates) {
  const std::vector<std::string> schema = createStatements(layout_);  // the table, the indexes, the meta table
  Status s;
  for (bool unique : {true, false}) {
    if (!unique && !keep) break;
    for (std::size_t k = 0; s && k < layout_.keys.size(); ++k) {
      if (layout_.keys[k].unique != unique) continue;
      int rc = execSql(own_->db, schema[1 + k]);
      if ((rc & 0xFF) == SQLITE_CONSTRAINT && unique) s = findDuplicates(static_cast<int>(k), duplicates);
      else if (rc != SQLITE_OK) s = sqlFail(rc, "build index");
    }
    if (s && !duplicates->empty()) s = fail(kDuplicateKey, "");
    if (!s) break;
  }
  if (s && keep) s = commit();  // rolls back when it fails
  rollback();                   // what is not committed; nothing when committed
  return s;
}

}  // namespace kvt::sqlite
