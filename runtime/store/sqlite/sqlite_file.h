// The SQLite backend of one record file (backend::File): its own connection and
// the statements cached on it, the walk of a read scope, the file's wait mark
// and its place in the thread's list of read snapshots. Its members are defined
// in the files named for what they do: file_open.cc (opening, creating, the
// schema and owner-password checks, closing), cursor.cc (steps, walks, probes,
// scanKey), file_read.cc (direct reads and counts), file_write.cc (read
// scopes, holds, writes), bulk_load.cc, transaction.cc (the connection a
// Transaction attaches its files to) and read_view.cc (a ReadView's).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/store/backend.h"
#include "runtime/store/sqlite/connection.h"
#include "runtime/store/sqlite/row_codec.h"
#include "runtime/store/sqlite/sql_text.h"
#include "runtime/store/wait_mark.h"

namespace kvt::sqlite {

class SqliteFile final : public backend::File {
 public:
  explicit SqliteFile(const Layout& layout) : layout_(layout), decoder_(layout), scratch_(layout.structSize) {}
  ~SqliteFile() override { close(); }
  SqliteFile(const SqliteFile&) = delete;
  SqliteFile& operator=(const SqliteFile&) = delete;

  Status open(std::string_view password, bool withPassword, bool readOnly) override;
  Status create() override;
  void close() override;

  std::int64_t count() override;
  std::int64_t countUpTo(std::int64_t atMost) override;
  Status readByKey(int key, const void* keyValues, void* into, std::int64_t* ptr) override;
  Status readByPointer(RecPtr pointer, void* into, std::int64_t* ptr) override;
  Status readAtPosition(int key, std::int64_t pos, void* into, std::int64_t* ptr) override;
  Status countBefore(int key, const void* rec, std::int64_t ptr, std::int64_t* before) override;

  backend::Stepped step(backend::Cursor& c, bool forward, int count, bool read, bool inScope, void* into,
                        std::int64_t* ptr, Status* error) override;
  bool probe(const backend::Cursor& c, bool forward, bool inScope) override;
  void endWalk() override {
    if (walk_.stmt) sqlite3_reset(walk_.stmt);
    walk_.stmt = nullptr;
  }
  Status scanKey(int key, void* buffer, bool (*visit)(void*, RecPtr), void* context) override;

  Status beginRead() override;
  void endRead() override;

  Status hold() override;
  Status commit() override;
  void rollback() override;
  bool othersWaiting() override { return mark_->othersWaiting(); }
  Status write(backend::Write w, const void* buffer, RecPtr current, const std::vector<bool>* changed,
               RecPtr* added) override;

  Status loadBegin(bool* loading) override;
  Status loadAdd(const void* buffer, RecPtr* added) override;
  Status loadFinish(bool keep, std::vector<BulkLoad::Duplicate>* duplicates) override;

  backend::Transaction* transaction(const std::vector<backend::File*>& files, Status* error) override;
  std::unique_ptr<backend::ReadView> readView(const std::vector<backend::File*>& files, Status* error) override;

  // For the transaction's connection (transaction.cc).
  const Layout& layout() const { return layout_; }
  const std::string& path() const { return path_; }
  bool readOnly() const { return readOnly_; }
  sqlite3* ownDb() const { return own_->db; }
  WaitMark* mark() const { return mark_.get(); }
  // The channel the file's operations go through: a transaction's, or (null)
  // its own again.
  void useChannel(Channel* ch) { active_ = ch ? ch : own_.get(); }

 private:
  Status fail(int code, const std::string& text) const { return backend::failure(layout_, code, text); }
  Status sqlFail(int rc, const char* what) const {
    return sqlError(layout_, active_ ? active_->db : nullptr, rc, what);
  }
  // The cached statement of an op and order on the active channel; null when it
  // cannot be prepared.
  sqlite3_stmt* stmt(Op op, int order) {
    const std::size_t slot =
        static_cast<std::size_t>(op) * (layout_.keys.size() + 1) + static_cast<std::size_t>(order + 1);
    sqlite3_stmt*& s = active_->stmts[slot];
    if (!s) [[unlikely]]
      s = active_->prepare(statementSql(layout_, active_->schema, op, order));
    return s;
  }
  Status checkSchema();
  Status checkPassword(std::string_view password);
  std::int64_t countOf(sqlite3_stmt* s);
  Status readRow(sqlite3_stmt* s, int notFound, void* into, std::int64_t* ptr);
  Op stepOp(const backend::Cursor& c, bool forward, bool walk) const;
  sqlite3_stmt* stepStatement(const backend::Cursor& c, bool forward, int offset);
  backend::Stepped passDamaged(backend::Cursor& c, sqlite3_stmt* s, std::int64_t ptr, const std::string& fault,
                               Status* error);
  Status startWalk(const backend::Cursor& c, bool forward);
  int walkStep();
  backend::Stepped walkMove(backend::Cursor& c, bool forward, int count, void* into, std::int64_t* ptr, Status* error);
  bool walkProbe(const backend::Cursor& c, bool forward);
  sqlite3_stmt* changedUpdate(const std::vector<bool>& changed, const void* buffer, int* bound);
  Status findDuplicates(int key, std::vector<BulkLoad::Duplicate>* duplicates);
  bool letGo();

  const Layout& layout_;
  RowDecoder decoder_;
  std::string path_;
  bool readOnly_ = false;  // opened for reading only
  std::unique_ptr<Channel> own_;
  Channel* active_ = nullptr;       // own, or the file's channel of its active Transaction
  std::unique_ptr<WaitMark> mark_;  // while open (design note 8)
  // The walk of a read scope (design note 6): a statement stepping from the
  // cursor in one direction. Its next row (or the row `pending`, stepped to by a
  // probe and not yet read) is always the record that follows the cursor that
  // way; `done`: it has passed the last one. Bound to `from`, the boundary
  // record as it was when the walk started.
  struct Walk {
    sqlite3_stmt* stmt = nullptr;
    bool forward = true;
    bool pending = false;
    bool done = false;
    std::vector<char> from;
  } walk_;
  bool reading_ = false;     // inside a read scope (beginRead() to endRead())
  ReadingLink readingLink_;  // linked in while reading_
  // Read snapshots ended while reading, because the process waited for another
  // file (design note 10): a scan that sees it change goes on from the entry it
  // visited last.
  std::uint64_t snapshotsEnded_ = 0;
  std::vector<char> scratch_;  // a scanKey()'s decoded entry
};

// Ends and drops the transaction connections that file is part of (its close).
void dropTransactionsOf(const SqliteFile* file);

}  // namespace kvt::sqlite
