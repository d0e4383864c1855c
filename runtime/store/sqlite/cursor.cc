// The cursor's steps on a record file of the SQLite backend: one-record keyset
// steps from the boundary's values, the walk of a read scope that steps one
// statement (design note 6, sql_text.h), probes, the passing of a record that
// does not decode (design note 4, row_codec.h), and the covering scan of a key
// (design note 7).
#include <new>

#include "runtime/store/sqlite/sqlite_file.h"

namespace kvt::sqlite {

using backend::Cursor;
using backend::Stepped;

// The statement that reads from the cursor on (forward or back): a one-record
// keyset step, or with `walk` the same range without a limit.
// REQUIRES: !c.atEnd(forward).
Op SqliteFile::stepOp(const Cursor& c, bool forward, bool walk) const {
  Op op;
  if (forward) op = c.where == Cursor::Start ? Op::First : c.where == Cursor::After ? Op::NextGt : Op::NextGe;
  else op = c.where == Cursor::End ? Op::Last : c.where == Cursor::After ? Op::PrevLe : Op::PrevLt;
  constexpr int kWalk = static_cast<int>(Op::WalkFirst) - static_cast<int>(Op::First);
  return walk ? static_cast<Op>(static_cast<int>(op) + kWalk) : op;
}

// The statement of one keyset step from the cursor, bound, with `offset` records
// passed over; null when it cannot be prepared. REQUIRES: !c.atEnd(forward).
sqlite3_stmt* SqliteFile::stepStatement(const Cursor& c, bool forward, int offset) {
  const Op op = stepOp(c, forward, false);
  sqlite3_stmt* s = stmt(op, c.order);
  if (!s) return nullptr;
  int n = op == Op::First || op == Op::Last ? 0 : bindOrder(s, layout_, c.order, c.rec.data(), c.ptr, c.raw.get());
  sqlite3_bind_int(s, n + 1, offset);
  return s;
}

// One keyset step from the cursor: `count` records forward or back. Inside a
// read scope the walk's statement steps instead, with the same results.
Stepped SqliteFile::step(Cursor& c, bool forward, int count, bool read, bool inScope, void* into, std::int64_t* ptr,
                         Status* error) {
  if (inScope) {
    // A skip that does not go on with a walk is one keyset query: stepping a
    // new statement over the records would read each of them, where OFFSET
    // passes them in the index.
    if (read || (walk_.stmt && walk_.forward == forward)) return walkMove(c, forward, count, into, ptr, error);
    endWalk();
  }
  if (c.atEnd(forward)) return Stepped::AtEnd;
  sqlite3_stmt* s = stepStatement(c, forward, count - 1);
  if (!s) {
    *error = sqlFail(sqlite3_errcode(active_->db), "read");
    return Stepped::Failed;
  }
  StmtReset r{s};
  const int rc = sqlite3_step(s);
  if (rc == SQLITE_DONE) return Stepped::End;
  if (rc != SQLITE_ROW) {
    *error = sqlFail(rc, "read");
    return Stepped::Failed;
  }
  std::string fault;
  if (!decoder_.row(s, into, ptr, &fault)) [[unlikely]]
    return passDamaged(c, s, *ptr, fault, error);
  return Stepped::Row;
}

// The statement stands on a row that does not decode: the cursor passes it all
// the same, its boundary the row's own key values and pointer (the caller sets
// the pointer), so that the next read goes on with the record after it.
Stepped SqliteFile::passDamaged(Cursor& c, sqlite3_stmt* s, std::int64_t ptr, const std::string& fault, Status* error) {
  c.dropRaw();
  if (c.order >= 0) {
    auto stored = std::make_unique<StoredValues>();
    for (int fi : layout_.keys[static_cast<std::size_t>(c.order)].fields) {
      sqlite3_value* v = sqlite3_value_dup(sqlite3_column_value(s, fi + 1));
      if (!v) throw std::bad_alloc();
      stored->values.push_back(v);
    }
    c.raw = std::move(stored);
  }
  *error = fail(kBadFile, "record " + std::to_string(ptr) + ": " + fault);
  return Stepped::Damaged;
}

bool SqliteFile::probe(const Cursor& c, bool forward, bool inScope) {
  // A probe the other way than the walk leaves the walk alone.
  if (inScope && (!walk_.stmt || walk_.forward == forward)) return walkProbe(c, forward);
  if (c.atEnd(forward)) return false;
  sqlite3_stmt* s = stepStatement(c, forward, 0);
  if (!s) return false;
  StmtReset r{s};
  return sqlite3_step(s) == SQLITE_ROW;
}

// The walk's statement from the cursor on. REQUIRES: !c.atEnd(forward).
Status SqliteFile::startWalk(const Cursor& c, bool forward) {
  endWalk();
  const Op op = stepOp(c, forward, true);
  sqlite3_stmt* s = stmt(op, c.order);
  if (!s) return sqlFail(sqlite3_errcode(active_->db), "read");
  // Bound to a copy: the cursor's own values change with every step.
  walk_.from = c.rec;
  if (op != Op::WalkFirst && op != Op::WalkLast) bindOrder(s, layout_, c.order, walk_.from.data(), c.ptr, c.raw.get());
  walk_.stmt = s;
  walk_.forward = forward;
  walk_.pending = walk_.done = false;
  return Status::OK();
}

// The walk's next row: SQLITE_ROW (the statement stands on it), SQLITE_DONE, or
// an error.
int SqliteFile::walkStep() {
  if (walk_.pending) {
    walk_.pending = false;
    return SQLITE_ROW;
  }
  if (walk_.done) return SQLITE_DONE;
  int rc = sqlite3_step(walk_.stmt);
  if (rc == SQLITE_DONE) walk_.done = true;
  return rc;
}

// step() inside a read scope: a read, or a skip the way the walk goes. Nothing
// can change the file under the scope, so the statement's rows are the records
// a keyset step would read, one after the other; everything else that moves the
// cursor ends the walk (endWalk()).
Stepped SqliteFile::walkMove(Cursor& c, bool forward, int count, void* into, std::int64_t* ptr, Status* error) {
  if (c.atEnd(forward)) return Stepped::AtEnd;
  if (!walk_.stmt || walk_.forward != forward) {
    *error = startWalk(c, forward);
    if (!error->ok()) return Stepped::Failed;
  }
  for (int i = 0; i < count; ++i) {
    int rc = walkStep();
    if (rc == SQLITE_ROW) continue;
    if (rc != SQLITE_DONE) {
      endWalk();
      *error = sqlFail(rc, "read");
      return Stepped::Failed;
    }
    return Stepped::End;
  }
  std::string fault;
  // A record that does not decode is passed; the walk goes on after it.
  if (!decoder_.row(walk_.stmt, into, ptr, &fault)) [[unlikely]]
    return passDamaged(c, walk_.stmt, *ptr, fault, error);
  return Stepped::Row;
}

// probe() inside a read scope: the walk steps to the record and keeps it for the
// read that usually follows.
bool SqliteFile::walkProbe(const Cursor& c, bool forward) {
  if (c.atEnd(forward)) return false;
  if (!walk_.stmt && !startWalk(c, forward)) return false;
  int rc = walkStep();
  if (rc == SQLITE_ROW) {
    walk_.pending = true;
    return true;
  }
  if (rc != SQLITE_DONE) endWalk();
  return false;
}

// The key's fields and pointers straight from its index, from the key value in
// the buffer on. Each entry's fields are checked like a record's (design note 4)
// in the scratch record before they reach the buffer.
Status SqliteFile::scanKey(int key, void* buffer, bool (*visit)(void*, RecPtr), void* context) {
  sqlite3_stmt* s = stmt(Op::ScanKey, key);
  if (!s) return sqlFail(sqlite3_errcode(active_->db), "read");
  const KeyDesc& k = layout_.keys[static_cast<std::size_t>(key)];
  // Bound to a copy: the visits change the buffer.
  std::vector<char> from(static_cast<const char*>(buffer), static_cast<const char*>(buffer) + layout_.structSize);
  bindKey(s, layout_, key, from.data());
  // A scan passes over each page of the index once. Kept in the file's full
  // cache, those pages would grow the process by the size of the index (20 MB
  // for the billing key of a million transactions) and push out the pages other
  // reads use; the scan runs in a small cache instead, used as a ring. Only
  // outside a write transaction: there the cache may hold pages not yet written.
  // A cache that cannot be set stays as it was: the scan reads the same.
  struct Scan {
    SqliteFile& f;
    sqlite3_stmt* s;
    bool ring;
    Scan(SqliteFile& file, sqlite3_stmt* st) : f(file), s(st), ring(file.reading_) {
      if (ring) (void)execSql(f.own_->db, "PRAGMA main.cache_size=-" + std::to_string(kScanCacheKiB));
    }
    ~Scan() {
      sqlite3_reset(s);
      if (ring) (void)execSql(f.own_->db, "PRAGMA main.cache_size=-" + std::to_string(kCacheKiB));
    }
  } scan(*this, s);
  std::string fault;
  // An entry that does not decode is passed, not visited; the first is reported
  // when the scan ends.
  Status damaged = Status::OK();
  // The entry visited last, to go on after when a visit ended the scan's
  // snapshot (design note 10): the statement starts again from its key value
  // and passes the entries up to it.
  std::vector<char> last(layout_.structSize);
  std::int64_t lastPtr = 0;
  bool resumed = false;
  char* const scratch = scratch_.data();
  for (;;) {
    int rc = sqlite3_step(s);
    if (rc == SQLITE_DONE) return damaged;
    if (rc != SQLITE_ROW) return sqlFail(rc, "read");
    const std::int64_t ptr = sqlite3_column_int64(s, 0);
    int col = 1;
    bool ok = RowDecoder::pointerInRange(ptr, &fault);
    for (std::size_t i = 0; ok && i < k.fields.size(); ++i) ok = decoder_.field(s, col++, k.fields[i], scratch, &fault);
    if (!ok) [[unlikely]] {
      if (damaged.ok()) damaged = fail(kBadFile, "record " + std::to_string(ptr) + ": " + fault);
      continue;
    }
    if (resumed) {
      if (layout_.sameKey(k, scratch, last.data()) && (k.unique || ptr <= lastPtr)) continue;
      resumed = false;
    }
    for (int fi : k.fields) {
      const FieldDesc& f = layout_.fields[static_cast<std::size_t>(fi)];
      std::memcpy(static_cast<char*>(buffer) + f.offset, scratch + f.offset, f.width);
      std::memcpy(last.data() + f.offset, scratch + f.offset, f.width);
    }
    lastPtr = ptr;
    const std::uint64_t ended = snapshotsEnded_;
    if (!visit(context, static_cast<RecPtr>(ptr))) return damaged;
    if (snapshotsEnded_ != ended) {
      bindKey(s, layout_, key, last.data());
      resumed = true;
    }
  }
}

}  // namespace kvt::sqlite
