// The keyed record store over SQLite (see store.h for the contracts).
//
// Design notes:
//  1. Each open file has its own connection (its "own channel"). A Transaction over
//     several files uses one more connection on which exactly those files are
//     attached; while it is active their operations go through that connection, so
//     that BEGIN IMMEDIATE locks all of them and one commit (a super-journal across
//     rollback journals, synchronous FULL) writes all of them or none.
//  2. Every write runs inside BEGIN IMMEDIATE; reads never upgrade to writes. The
//     busy handler sleeps a short random time and gives up after the busy timeout
//     (error 56). Why no two stations wait for each other: note 10.
//  3. Keys with duplicates end their index with `p`, a virtual copy of the record
//     pointer, so that a keyset step seeks into a run of duplicates instead of
//     scanning it. Unique keys need no tie-breaker.
//  4. Rows are decoded into a scratch record and checked against the layout before
//     they reach the program's buffer: a malformed row leaves the buffer untouched.
//     A cursor that meets one passes it all the same: the row's key values, which
//     may not fit the record, are kept as SQLite values (Cursor::raw) and bound in
//     place of the record's until the cursor moves on or is placed again.
//  5. Everything of SQLite lives in RecordFile::Impl and Transaction::Impl. The
//     public calls of RecordFile do two things: the state check (Impl::enter, one
//     compare against the states the call allows, store.h invariant 8) and the
//     call of the Impl member that does the work. The state is one field, changed
//     only where the file changes state: open and close, a read scope's first
//     begin and last end, hold, release and the write that ends a hold, and a
//     Transaction's begin and end.
//  6. Walks. Outside a read scope every next(), previous() and skip() is one
//     keyset query from the cursor (LIMIT 1 OFFSET n-1): the cursor is values,
//     not a statement (store.h invariant 2). Inside one, nothing can change the
//     file (the scope holds its snapshot and forbids its writes), so the first
//     read starts a statement over the same range without a limit (Impl::Walk)
//     and the following reads and skips the same way only step it. Anything
//     else that moves the cursor (set*, setRecord, a step the other way) drops
//     it, and so does the end of the scope; the next read starts again from the
//     cursor's values, as outside. A skip that goes on with no walk stays a
//     keyset query, whose OFFSET passes records in the index without reading
//     them. The statement is one of its own: direct reads, positions and probes
//     the other way run beside it.
//  7. scanKey() selects the key's fields and the pointer only, from the key's
//     index (a covering read), decodes only those, and runs in a small cache.
//  8. Fair holds. A hold that meets another station's hold marks itself waiting on
//     its files (wait_mark.h) from its first retry until its BEGIN IMMEDIATE
//     returns, won or given up. A long run of writes asks othersWaiting() between
//     its transactions and lets the waiting stations in; the marks are kernel
//     locks, so a killed station leaves none. Reads never mark themselves: a
//     reader waits for a commit at most.
//  9. A bulk load is a hold of the file's own connection in which the key indexes
//     are dropped, the rows inserted, and the indexes created again from the very
//     statements the schema check expects; one commit ends it. A crash before
//     the commit leaves a hot journal that puts the indexes back. A unique index
//     that cannot be built names its duplicates by a window query, and the load
//     is rolled back.
// 10. No circle of waits. With rollback journals a connection waits in three
//     places: a read for a commit's PENDING or EXCLUSIVE lock on the file, a hold
//     (BEGIN IMMEDIATE) for another's RESERVED lock, a commit for the SHARED locks
//     of the file's readers. While it waits it keeps every lock the process holds
//     on other files, and each file is a connection of its own: a billing table
//     keeping its SHARED lock on TRANSACT.DAT (a read scope) waited to read
//     ACCOUNT.DAT, which a posting's commit held EXCLUSIVE while it waited for
//     that very SHARED lock to go, until the busy timeout ended one of them.
//     a. Whenever a connection waits (the busy handler, in any of the three
//        places), its station (the thread: a program has one) first ends its
//        read snapshot of every other file: each Reading file whose read
//        transaction has taken its
//        SHARED lock resets the statements stepping on it (a walk, a scan),
//        commits, and begins again at once; a deferred BEGIN takes no lock until
//        the next read. A waiting station so keeps no SHARED lock but those
//        under its own write transactions (a hold, a Transaction).
//     b. A commit waits only for SHARED locks of its own files. No other station
//        has a write transaction there (the committer holds RESERVED), so they
//        are readers', and by (a) a reader keeps one only while it does not
//        wait: it reads on and lets go.
//     c. A read waits only for a commit (b: that ends). A hold waits for the
//        RESERVED lock of a station that is reading (RESERVED does not stop
//        reads), committing (b), or itself waiting for a hold; a Transaction
//        takes its files in one order, by name, so holds waiting for holds form
//        no circle. (Two holds taken one after the other outside a Transaction
//        would not be ordered: the suite holds several files only through a
//        Transaction.)
//     d. So every chain of waits ends at a station that waits for nothing.
//        What a ReadScope promises is then one snapshot while the process waits
//        for no other file (store.h invariant 11). After a wait the scope reads
//        the file as it is then: a walk's next step starts again from the
//        cursor's values (note 6: the cursor is values), a scanKey() from the
//        entry it visited last, passing it and the entries before it again.
#include "runtime/store/store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "runtime/base/own_file.h"
#include "runtime/store/owner_key.h"
#include "runtime/store/wait_mark.h"

namespace kvt {

namespace {

int gBusyTimeoutMs = 10000;
constexpr int kCacheKiB = 32768;     // each file's page cache (configure())
constexpr int kScanCacheKiB = 1024;  // the cache of a scanKey() (a ring)
std::uint64_t gWriteTxns = 0;        // numbers the write transactions of the process
const char kFormat[] = "kvt-store 1";
const char kDefaultOwnerPassword[] = "PLOVIKR";

// The busy handler's state, one per connection. While the connection begins a
// hold (forHold), the first time it finds the files held it marks itself waiting
// on each of its files (design note 6); beginHold() withdraws the marks.
struct BusyState {
  std::chrono::steady_clock::time_point start;
  std::minstd_rand rng{static_cast<unsigned>(getpid()) ^
                       static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())};
  bool forHold = false;
  std::vector<WaitMark*> marks;  // of the files on the connection
};

// A Reading file in its thread's list (design note 10): its connection's busy
// state, and how to end its read snapshot.
struct ReadingLink {
  ReadingLink* next = nullptr;
  void* file = nullptr;  // its RecordFile::Impl
  const BusyState* busy = nullptr;
  bool (*letGo)(void* file) = nullptr;
};

// Ends the read snapshots that this thread keeps on files other than the one
// whose connection waits (design note 10).
void letGoOfReadSnapshots(const BusyState* waiting);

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
  if (now - b->start >= std::chrono::milliseconds(gBusyTimeoutMs)) return 0;
  std::uniform_int_distribution<int> pause(100, 1000);
  std::this_thread::sleep_for(std::chrono::microseconds(pause(b->rng)));
  return 1;
}

std::string quoted(std::string_view name) {
  std::string s = "\"";
  for (char c : name) {
    if (c == '"') s += '"';
    s += c;
  }
  return s + "\"";
}

// The columns of an order (-1 is physical order) as they stand in its index and
// ORDER BY, with the collation of case-insensitive text components.
std::vector<std::string> orderColumns(const Layout& l, int order) {
  if (order < 0) return {"ptr"};
  const KeyDesc& k = l.keys[static_cast<std::size_t>(order)];
  std::vector<std::string> cols;
  for (int fi : k.fields) {
    const FieldDesc& f = l.fields[static_cast<std::size_t>(fi)];
    cols.push_back(quoted(f.name) + (k.nocase && f.isText() ? " COLLATE NOCASE" : ""));
  }
  if (!k.unique) cols.push_back("p");
  return cols;
}

// The columns of a key's order and the parameters they compare with: "?2 COLLATE
// NOCASE" for a case-insensitive text. The collation goes on the values: with it on
// the columns, SQLite scans the index instead of seeking into it.
void orderTerms(const Layout& l, int order, std::vector<std::string>* cols, std::vector<std::string>* vals) {
  const KeyDesc& k = l.keys[static_cast<std::size_t>(order)];
  int at = 1;
  for (int fi : k.fields) {
    const FieldDesc& f = l.fields[static_cast<std::size_t>(fi)];
    cols->push_back(quoted(f.name));
    std::string v = "?";
    v += std::to_string(at++);
    if (k.nocase && f.isText()) v += " COLLATE NOCASE";
    vals->push_back(v);
  }
  if (!k.unique) {
    cols->push_back("p");
    vals->push_back("?" + std::to_string(at));
  }
}

// A row-value comparison "(a,b,p) > (?1,?2 COLLATE NOCASE,?3)" of an order.
std::string orderComparison(const Layout& l, int order, const char* op) {
  if (order < 0) return std::string("ptr") + op + "?1";
  std::vector<std::string> cols, vals;
  orderTerms(l, order, &cols, &vals);
  std::string c, v;
  for (std::size_t i = 0; i < cols.size(); ++i) {
    if (i) c += ',', v += ',';
    c += cols[i];
    v += vals[i];
  }
  return "(" + c + ")" + op + "(" + v + ")";
}

// The number of records before a key value, as a sum of index ranges: the records
// below it on the first column, plus those equal on the first and below on the
// second, and so on. SQLite counts a single row-value range by testing the whole
// row value on every entry it passes; each of these is a plain index range.
std::string countBefore(const Layout& l, const std::string& table, int order) {
  if (order < 0) return "SELECT count(*) FROM " + table + " WHERE ptr<?1";
  std::vector<std::string> cols, vals;
  orderTerms(l, order, &cols, &vals);
  std::string sum, equal;
  for (std::size_t i = 0; i < cols.size(); ++i) {
    if (i) sum += "+";
    sum += "(SELECT count(*) FROM " + table + " WHERE " + equal + cols[i] + "<" + vals[i] + ")";
    equal += cols[i] + "=" + vals[i] + " AND ";
  }
  return "SELECT " + sum;
}

std::string joined(const std::vector<std::string>& v, const char* sep, const char* suffix = "") {
  std::string s;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i) s += sep;
    s += v[i] + suffix;
  }
  return s;
}

std::string placeholders(std::size_t n, std::size_t from = 1) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    if (i) s += ",";
    s += "?" + std::to_string(from + i);
  }
  return s;
}

std::vector<std::string> schemaStatements(const Layout& l) {
  std::string t = "CREATE TABLE \"rec\"(ptr INTEGER PRIMARY KEY AUTOINCREMENT";
  for (const FieldDesc& f : l.fields)
    t += ", " + quoted(f.name) + (f.isText() ? " TEXT NOT NULL" : " INTEGER NOT NULL");
  if (l.memo) t += ", " + quoted(l.memo->name) + " TEXT NOT NULL";
  t += ", p INTEGER AS (ptr) VIRTUAL) STRICT";
  std::vector<std::string> out{t};
  for (std::size_t k = 0; k < l.keys.size(); ++k) {
    const KeyDesc& key = l.keys[k];
    out.push_back(std::string("CREATE ") + (key.unique ? "UNIQUE " : "") + "INDEX " + quoted("key_" + key.name) +
                  " ON \"rec\"(" + joined(orderColumns(l, static_cast<int>(k)), ",") + ")");
  }
  out.push_back("CREATE TABLE \"kvt_meta\"(name TEXT PRIMARY KEY, value ANY) STRICT");
  return out;
}

std::string indexName(const std::string& sql) {
  // "CREATE [UNIQUE ]INDEX "name" ON ..." or "CREATE TABLE "name"(..."
  std::size_t a = sql.find('"');
  std::size_t b = a == std::string::npos ? a : sql.find('"', a + 1);
  return a == std::string::npos || b == std::string::npos ? sql : sql.substr(a + 1, b - a - 1);
}

struct StmtReset {
  sqlite3_stmt* s;
  ~StmtReset() { sqlite3_reset(s); }
};

int execSql(sqlite3* db, const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }

}  // namespace

// ---------------------------------------------------------------------------------
// Channels, cursors, statements.

namespace {
// The prepared statements of a file, one set per order.
enum class Op : int {
  // One-record keyset steps (LIMIT 1 OFFSET n) from the cursor's boundary record.
  First,
  Last,
  NextGt,
  NextGe,
  PrevLt,
  PrevLe,
  // The same ranges without a limit: the stepping statement of a walk in a read scope.
  WalkFirst,
  WalkLast,
  WalkGt,
  WalkGe,
  WalkLt,
  WalkLe,
  // A key's fields and pointers from its index alone (scanKey).
  ScanKey,
  CountLt,
  GetEq,
  ByPtr,
  Insert,
  Update,
  Delete,
  Count,
  CountUpTo,
  kCount
};

// Transaction control, prepared once per connection: each hold, write and read
// scope runs two of these, and parsing them every time would cost more than a read.
enum class Txn { Begin, BeginImmediate, Commit, Rollback };
}  // namespace

// The SQLite side of the files; named (not anonymous) because the Impl structs of
// the header's classes hold them.
namespace sqlstore {

struct Channel {
  sqlite3* db = nullptr;
  sqlite3_stmt* txn[4] = {};
  bool ownsDb = false;  // the file's own connection; a transaction's belongs to its group
  BusyState busy;
  std::string schema;  // "main" on the own connection, "fN" in a transaction's
  std::vector<sqlite3_stmt*> stmts;
  // UPDATE statements of the changed fields, by the set of fields (memo last).
  std::map<std::vector<bool>, sqlite3_stmt*> updates;
  int run(Txn t) {
    static const char* const kSql[] = {"BEGIN", "BEGIN IMMEDIATE", "COMMIT", "ROLLBACK"};
    sqlite3_stmt*& s = txn[static_cast<int>(t)];
    if (!s &&
        sqlite3_prepare_v3(db, kSql[static_cast<int>(t)], -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
      return sqlite3_errcode(db);
    int rc = sqlite3_step(s);
    sqlite3_reset(s);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
  }
  // BEGIN IMMEDIATE, marked waiting while it waits (design note 6); busy is the
  // connection's busy handler state.
  int beginHold(BusyState& connection) {
    connection.forHold = true;
    int rc = run(Txn::BeginImmediate);
    connection.forHold = false;
    for (WaitMark* m : connection.marks) m->withdraw();
    return rc;
  }
  ~Channel() {
    for (sqlite3_stmt* s : txn) sqlite3_finalize(s);
    for (sqlite3_stmt* s : stmts) sqlite3_finalize(s);
    for (auto& [fields, s] : updates) sqlite3_finalize(s);
    if (ownsDb) sqlite3_close_v2(db);
  }
};

struct Cursor {
  enum Where { Start, End, After, Before };
  int order = -1;
  Where where = Start;
  std::vector<char> rec;  // key values of the boundary record
  std::int64_t ptr = 0;
  // The boundary record's key values as the file holds them, one per component of
  // the order's key, when the boundary is a record that does not decode (a value
  // may not fit its field in rec); empty otherwise. They are bound in place of
  // rec's values.
  std::vector<sqlite3_value*> raw;

  Cursor() = default;
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;
  ~Cursor() { dropRaw(); }
  void dropRaw() {
    if (raw.empty()) [[likely]]
      return;
    for (sqlite3_value* v : raw) sqlite3_value_free(v);
    raw.clear();
  }
};

// The connection on which the files of a Transaction are attached together.
struct Group {
  sqlite3* db = nullptr;
  BusyState busy;
  std::vector<RecordFile*> members;                // in the transaction's order
  std::vector<std::unique_ptr<Channel>> channels;  // parallel to members
  Transaction* active = nullptr;
  ~Group() {
    channels.clear();
    if (db) sqlite3_close_v2(db);
  }
};

}  // namespace sqlstore

using sqlstore::Channel;
using sqlstore::Cursor;
using sqlstore::Group;

namespace {
// Never destroyed: files that are program-wide objects close after every other
// static of this file is gone, and their close still looks here.
std::vector<std::unique_ptr<Group>>& gGroups = *new std::vector<std::unique_ptr<Group>>;
}  // namespace

namespace {

sqlite3_stmt* prepareOn(Channel& ch, const std::string& sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v3(ch.db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) return nullptr;
  return s;
}

std::string selectList(const Layout& l) {
  std::string s = "ptr";
  for (const FieldDesc& f : l.fields) s += "," + quoted(f.name);
  if (l.memo) s += "," + quoted(l.memo->name);
  return s;
}

// The covering read of a key (scanKey): the record pointer and the key's fields,
// from the first entry not below a key value (?1..?n), in key order. It names no
// other column, not even the duplicates' `p` (SQLite 3.40 reads the table row for
// a generated column although the index holds it), so SQLite reads the index
// alone. INDEXED BY keeps the plan on the key's index, whose own order, `p` after
// the fields, puts records with equal fields in pointer order.
std::string scanKeySql(const Layout& l, const std::string& schema, int order) {
  const KeyDesc& k = l.keys[static_cast<std::size_t>(order)];
  std::vector<std::string> names, cols, vals;
  int at = 1;
  for (int fi : k.fields) {
    const FieldDesc& f = l.fields[static_cast<std::size_t>(fi)];
    const char* fold = k.nocase && f.isText() ? " COLLATE NOCASE" : "";
    names.push_back(quoted(f.name));
    cols.push_back(quoted(f.name) + fold);
    vals.push_back("?" + std::to_string(at++) + fold);
  }
  return "SELECT ptr," + joined(names, ",") + " FROM " + quoted(schema) + ".\"rec\" INDEXED BY " +
         quoted("key_" + k.name) + " WHERE (" + joined(names, ",") + ")>=(" + joined(vals, ",") + ") ORDER BY " +
         joined(cols, ",");
}

// SQL of one statement of a file on a schema.
std::string statementSql(const Layout& l, const std::string& schema, Op op, int order) {
  const std::string t = quoted(schema) + ".\"rec\"";
  const std::string sel = "SELECT " + selectList(l) + " FROM " + t;
  std::vector<std::string> cols = orderColumns(l, order);
  const std::string asc = " ORDER BY " + joined(cols, ",");
  const std::string desc = " ORDER BY " + joined(cols, ",", " DESC");
  const std::string offset = " LIMIT 1 OFFSET ?" + std::to_string(cols.size() + 1);
  switch (op) {
    case Op::First: return sel + asc + " LIMIT 1 OFFSET ?1";
    case Op::Last: return sel + desc + " LIMIT 1 OFFSET ?1";
    case Op::NextGt: return sel + " WHERE " + orderComparison(l, order, ">") + asc + offset;
    case Op::NextGe: return sel + " WHERE " + orderComparison(l, order, ">=") + asc + offset;
    case Op::PrevLt: return sel + " WHERE " + orderComparison(l, order, "<") + desc + offset;
    case Op::PrevLe: return sel + " WHERE " + orderComparison(l, order, "<=") + desc + offset;
    case Op::WalkFirst: return sel + asc;
    case Op::WalkLast: return sel + desc;
    case Op::WalkGt: return sel + " WHERE " + orderComparison(l, order, ">") + asc;
    case Op::WalkGe: return sel + " WHERE " + orderComparison(l, order, ">=") + asc;
    case Op::WalkLt: return sel + " WHERE " + orderComparison(l, order, "<") + desc;
    case Op::WalkLe: return sel + " WHERE " + orderComparison(l, order, "<=") + desc;
    case Op::ScanKey: return scanKeySql(l, schema, order);
    case Op::CountLt: return countBefore(l, t, order);
    case Op::GetEq: {
      std::string w;
      const KeyDesc& k = l.keys[static_cast<std::size_t>(order)];
      for (std::size_t i = 0; i < k.fields.size(); ++i)
        w += (i ? " AND " : "") + cols[i] + "=?" + std::to_string(i + 1);
      return sel + " WHERE " + w + asc + " LIMIT 1";
    }
    case Op::ByPtr: return sel + " WHERE ptr=?1";
    case Op::Insert: {
      std::vector<std::string> names;
      for (const FieldDesc& f : l.fields) names.push_back(quoted(f.name));
      if (l.memo) names.push_back(quoted(l.memo->name));
      return "INSERT INTO " + t + "(" + joined(names, ",") + ") VALUES(" + placeholders(names.size()) + ")";
    }
    case Op::Update: {
      std::vector<std::string> sets;
      std::size_t i = 1;
      for (const FieldDesc& f : l.fields) sets.push_back(quoted(f.name) + "=?" + std::to_string(i++));
      if (l.memo) sets.push_back(quoted(l.memo->name) + "=?" + std::to_string(i++));
      return "UPDATE " + t + " SET " + joined(sets, ",") + " WHERE ptr=?" + std::to_string(i);
    }
    case Op::Delete: return "DELETE FROM " + t + " WHERE ptr=?1";
    case Op::Count: return "SELECT count(*) FROM " + t;
    case Op::CountUpTo: return "SELECT count(*) FROM (SELECT 1 FROM " + t + " LIMIT ?1)";
    case Op::kCount: break;
  }
  return {};
}

}  // namespace

// ---------------------------------------------------------------------------------
// Binding and decoding.

namespace {

void bindField(sqlite3_stmt* s, int at, const FieldDesc& f, const void* rec) {
  if (f.isText()) {
    std::string_view v = f.getText(rec);
    sqlite3_bind_text(s, at, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
  } else {
    sqlite3_bind_int64(s, at, f.getInt(rec));
  }
}

// Binds the comparison values of an order taken from rec and ptr; returns the count.
// raw, when not empty, holds the key's values to bind in place of rec's (a
// cursor's boundary that does not decode).
int bindOrder(sqlite3_stmt* s, const Layout& l, int order, const void* rec, std::int64_t ptr,
              const std::vector<sqlite3_value*>& raw = {}) {
  if (order < 0) {
    sqlite3_bind_int64(s, 1, ptr);
    return 1;
  }
  const KeyDesc& k = l.keys[static_cast<std::size_t>(order)];
  int at = 1;
  if (!raw.empty()) [[unlikely]] {
    for (sqlite3_value* v : raw) sqlite3_bind_value(s, at++, v);
  } else {
    for (int fi : k.fields) bindField(s, at++, l.fields[static_cast<std::size_t>(fi)], rec);
  }
  if (!k.unique) sqlite3_bind_int64(s, at++, ptr);
  return at - 1;
}

void bindRecord(sqlite3_stmt* s, const Layout& l, const void* rec) {
  int at = 1;
  for (const FieldDesc& f : l.fields) bindField(s, at++, f, rec);
  if (l.memo) {
    std::string_view m = l.memo->getText(rec);
    sqlite3_bind_text(s, at, m.data(), static_cast<int>(m.size()), SQLITE_STATIC);
  }
}

// The decode of a layout's rows, worked out once per file: it is the inner loop
// of every walk. Each column is read through sqlite3_column_value() and the
// value's own accessors, one call into the statement per column (the value is
// "unprotected": fine on a connection that one thread uses).
class RowDecoder {
 public:
  explicit RowDecoder(const Layout& l) : layout_(l) {
    for (const FieldDesc& f : l.fields)
      plan_.push_back({f.kind, f.offset, f.width, f.isText() ? 0 : f.minValue(), f.isText() ? 0 : f.maxValue()});
  }

  // The current row (ptr, the fields, the memo) into dst; on a malformed row
  // returns false with the field at fault, dst partly written.
  bool row(sqlite3_stmt* s, void* dst, std::int64_t* ptr, std::string* fault) const {
    *ptr = sqlite3_column_int64(s, 0);
    char* d = static_cast<char*>(dst);
    const std::size_t n = plan_.size();
    for (std::size_t i = 0; i < n; ++i)
      if (!value(sqlite3_column_value(s, static_cast<int>(i) + 1), plan_[i], d)) [[unlikely]]
        return faulty(i, fault);
    if (const std::optional<MemoDesc>& m = layout_.memo) {
      sqlite3_value* v = sqlite3_column_value(s, static_cast<int>(n) + 1);
      if (!text(v, m->length, d + m->offset)) [[unlikely]] {
        *fault = m->name + " is not a text of " + std::to_string(m->length) + " characters";
        return false;
      }
    }
    return pointerInRange(*ptr, fault);
  }

  // Column col of the current row into field i of dst; false (dst unchanged)
  // with the fault when the value does not fit the field.
  bool field(sqlite3_stmt* s, int col, int i, void* dst, std::string* fault) const {
    const std::size_t at = static_cast<std::size_t>(i);
    return value(sqlite3_column_value(s, col), plan_[at], static_cast<char*>(dst)) || faulty(at, fault);
  }

  static bool pointerInRange(std::int64_t ptr, std::string* fault) {
    if (ptr >= 1 && ptr <= INT32_MAX) [[likely]]
      return true;
    *fault = "record pointer " + std::to_string(ptr) + " out of range";
    return false;
  }

 private:
  struct Field {
    FieldKind kind;
    std::uint32_t offset;
    std::uint16_t width;
    std::int64_t min, max;
  };

  static bool text(sqlite3_value* v, int width, char* to) {
    if (sqlite3_value_type(v) != SQLITE_TEXT) return false;
    const unsigned char* t = sqlite3_value_text(v);
    if (sqlite3_value_bytes(v) != width) return false;
    std::memcpy(to, t, static_cast<std::size_t>(width));
    return true;
  }
  static bool value(sqlite3_value* v, const Field& f, char* rec) {
    char* to = rec + f.offset;
    if (f.kind == FieldKind::Str) return text(v, f.width, to);
    if (sqlite3_value_type(v) != SQLITE_INTEGER) return false;
    const std::int64_t x = sqlite3_value_int64(v);
    if (x < f.min || x > f.max) return false;
    switch (f.kind) {
      case FieldKind::Long:
      case FieldKind::Date: {
        const Long y = static_cast<Long>(x);
        std::memcpy(to, &y, sizeof y);
        break;
      }
      case FieldKind::Short: {
        const Short y = static_cast<Short>(x);
        std::memcpy(to, &y, sizeof y);
        break;
      }
      case FieldKind::Byte: *to = static_cast<char>(static_cast<std::uint8_t>(x)); break;
      case FieldKind::Decimal: std::memcpy(to, &x, sizeof x); break;
      case FieldKind::Str: break;
    }
    return true;
  }
  [[gnu::cold]] bool faulty(std::size_t i, std::string* fault) const {
    const FieldDesc& f = layout_.fields[i];
    *fault = f.isText() ? f.name + " is not a text of " + std::to_string(f.width) + " characters"
                        : f.name + " holds a value out of its range";
    return false;
  }

  const Layout& layout_;
  std::vector<Field> plan_;
};

sqlite3_stmt* statement(Channel& ch, const Layout& l, Op op, int order) {
  std::size_t slot = static_cast<std::size_t>(op) * (l.keys.size() + 1) + static_cast<std::size_t>(order + 1);
  if (!ch.stmts[slot]) ch.stmts[slot] = prepareOn(ch, statementSql(l, ch.schema, op, order));
  return ch.stmts[slot];
}

// A connection to an existing file; on failure the SQLite code and its text.
Status openConnection(const std::string& path, sqlite3** db, BusyState* busy, bool readOnly = false) {
  // NOFOLLOW: the path is the physical directory (getcwd) and the file's name, so
  // it refuses only a symbolic link put at the name since it was looked at.
  int rc = sqlite3_open_v2(path.c_str(), db,
                           (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX |
                               SQLITE_OPEN_NOFOLLOW,
                           nullptr);
  if (rc != SQLITE_OK) return Status(rc, *db ? sqlite3_errmsg(*db) : sqlite3_errstr(rc));
  sqlite3_extended_result_codes(*db, 1);
  sqlite3_busy_handler(*db, busyHandler, busy);
  execSql(*db, "PRAGMA trusted_schema=OFF");
  return Status::OK();
}

bool readMetaBlob(sqlite3* db, const char* name, std::vector<std::uint8_t>* out) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT value FROM \"kvt_meta\" WHERE name=?1", -1, &st, nullptr) != SQLITE_OK)
    return false;
  sqlite3_bind_text(st, 1, name, -1, SQLITE_STATIC);
  bool ok = sqlite3_step(st) == SQLITE_ROW;
  if (ok) {
    if (sqlite3_column_type(st, 0) == SQLITE_BLOB) {
      const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(st, 0));
      out->assign(p, p + sqlite3_column_bytes(st, 0));
    } else if (sqlite3_column_type(st, 0) == SQLITE_INTEGER) {
      std::int64_t v = sqlite3_column_int64(st, 0);
      out->assign(reinterpret_cast<std::uint8_t*>(&v), reinterpret_cast<std::uint8_t*>(&v) + sizeof v);
    } else {
      ok = false;
    }
  }
  sqlite3_finalize(st);
  return ok;
}

}  // namespace

// ---------------------------------------------------------------------------------
// States and the state check.

namespace {

using State = RecordFile::State;
using States = unsigned;  // a set of states, one bit each

constexpr States in(State s) { return 1u << static_cast<unsigned>(s); }
template <class... More>
constexpr States in(State s, More... more) {
  return in(s) | in(more...);
}

constexpr States kAnyState = in(State::Closed, State::Open, State::Reading, State::Held, State::InTransaction);
// close() alone also takes a loading file.
constexpr States kEveryState = kAnyState | in(State::Loading);
// Holds and writes: never inside the file's own read scope.
constexpr States kNotReading = kAnyState & ~in(State::Reading);

const char* stateName(State s) {
  switch (s) {
    case State::Closed: return "closed";
    case State::Open: return "open";
    case State::Reading: return "reading (inside a ReadScope)";
    case State::Held: return "held";
    case State::InTransaction: return "in a transaction";
    case State::Loading: return "loading (inside a BulkLoad)";
  }
  return "in an unknown state";
}

std::string stateNames(States set) {
  std::string s;
  for (State st : {State::Closed, State::Open, State::Reading, State::Held, State::InTransaction, State::Loading})
    if (set & in(st)) s += (s.empty() ? "" : ", ") + std::string(stateName(st));
  return s;
}

}  // namespace

struct RecordFile::Impl {
  Impl(const Layout& l, void* b) : layout(l), buffer(b), decoder(l), scratch(l.structSize) {
    cursor.rec.resize(l.structSize);
  }

  // The state check of an entry point (store.h invariant 8): a call in a state it
  // does not allow throws. Returns whether the file is open; a closed file is
  // allowed everywhere but create() and gives error 37.
  bool enter(States allowed, const char* op) const {
    if (!(allowed & in(state))) [[unlikely]]
      wrongState(allowed, op);
    return state != State::Closed;
  }
  [[noreturn, gnu::cold, gnu::noinline]] void wrongState(States allowed, const char* op) const {
    misuse(std::string(op) + " while the file is " + stateName(state) + " (allowed: " + stateNames(allowed) + ")");
  }
  [[noreturn, gnu::cold]] void misuse(const std::string& what) const {
    throw std::logic_error(layout.fileName + ": " + what);
  }

  Status fail(int code, const std::string& text) const;
  Status notOpen() const { return fail(kNotOpen, ""); }
  Status sqlFail(int rc, const char* what) const;
  sqlite3_stmt* stmt(Op op, int order) { return statement(*active, layout, op, order); }

  Status openFile(std::string_view password, bool withPassword, bool readOnly = false);
  Status checkSchema();
  Status checkPassword(std::string_view password);
  Status configure(sqlite3* db, const char* schema);
  Status create();
  void close();

  std::int64_t count(sqlite3_stmt* s);
  Status readRow(sqlite3_stmt* s, int notFound, std::int64_t* ptr);
  Status readPointer(RecPtr pointer, std::int64_t* ptr);
  Status takeRow(std::int64_t ptr);
  Status getByKey(int key);
  Status getByPointer(RecPtr pointer);
  // Every move of the cursor but a walk's own step ends the walk's statement.
  void place(int order, Cursor::Where where) {
    endWalk();
    cursor.dropRaw();
    cursor.order = order;
    cursor.where = where;
  }
  Status passDamaged(sqlite3_stmt* s, std::int64_t ptr, bool forward, bool read, const std::string& fault);
  Status setRecord(int key, RecPtr pointer);
  bool atEnd(bool forward) const { return forward ? cursor.where == Cursor::End : cursor.where == Cursor::Start; }
  Op stepOp(bool forward, bool walk) const;
  sqlite3_stmt* stepStatement(bool forward, int offset);
  Status move(bool forward, int count, bool read);
  bool probe(bool forward);
  Status startWalk(bool forward);
  int walkStep();
  Status walkMove(bool forward, int count, bool read);
  bool walkProbe(bool forward);
  void endWalk() {
    if (walk.stmt) sqlite3_reset(walk.stmt);
    walk.stmt = nullptr;
  }
  Status scanKey(int key, bool (*visit)(void*, RecPtr), void* context);
  void noScan(const char* op) const {
    if (scanning) [[unlikely]]
      misuse(std::string(op) + " inside a scanKey() of the same file");
  }
  Status position(int key, std::int64_t* pos);
  Status getPosition(int key, std::int64_t pos);

  Status begin(bool immediate);
  Status commit();
  void rollback();
  Status hold();
  void release();
  sqlite3_stmt* changedUpdate(int* bound);
  Status runWrite(Op op);
  void endWrites() { writeTxn = imageTxn = 0; }

  Status loadBegin(bool* loading);
  Status loadAdd();
  Status loadFinish(bool keep, std::vector<BulkLoad::Duplicate>* duplicates);
  Status findDuplicates(int key, std::vector<BulkLoad::Duplicate>* duplicates);
  void loadEnd();

  const Layout& layout;
  void* buffer;
  RowDecoder decoder;
  State state = State::Closed;
  std::string path;
  std::unique_ptr<Channel> own;
  Channel* active = nullptr;         // own, or the file's channel of its active Transaction
  std::unique_ptr<WaitMark> mark;    // while open (design note 6)
  const BulkLoad* loader = nullptr;  // while Loading
  Cursor cursor;
  bool passed = false;  // the last next() or previous() passed a record it could not decode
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
  } walk;
  int scanning = 0;  // a scanKey() runs: its visitor must not write, close or scan again
  // Read snapshots ended while the file was Reading, because the process waited
  // for another file (design note 10): a scan that sees it change goes on from
  // the entry it visited last.
  std::uint64_t snapshotsEnded = 0;
  ReadingLink reading;  // linked in while Reading
  bool letGo();
  std::vector<char> scratch;
  RecPtr current = 0;
  int readScopes = 0;  // the scopes that keep the file Reading
  // The write transaction (hold or Transaction) this file is in, 0 outside one, and
  // the record as it stands in the file, read or written inside that transaction:
  // put() then writes only the fields that differ from it, so SQLite rewrites only
  // the key indexes that really change.
  std::uint64_t writeTxn = 0, imageTxn = 0;
  RecPtr imagePtr = 0;
  std::vector<char> image;
};

namespace {
// The files that are Reading (inside a ReadScope or a scanKey()), each linked in
// by its ReadingLink while it is. The list is the thread's own: a station is one
// thread of control (a program has one; a test may run several stations as
// threads), and a file is used by one thread only. A trivial thread_local, so
// that files that are program-wide objects can still unlink at their close.
thread_local ReadingLink* gReading = nullptr;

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

void letGoOfReadSnapshots(const BusyState* waiting) {
  for (ReadingLink* r = gReading; r; r = r->next)
    if (r->busy != waiting) r->letGo(r->file);
}
}  // namespace

// Ends the read transaction of a Reading file when it has taken its lock, and
// begins the next one at once: a deferred BEGIN takes no lock until the next
// read. The statements stepping on the connection (a walk, a scan) are reset
// first; the cursor is values and needs nothing. Returns whether a snapshot ended.
bool RecordFile::Impl::letGo() {
  if (state != State::Reading || sqlite3_txn_state(own->db, nullptr) != SQLITE_TXN_READ) return false;
  endWalk();
  for (sqlite3_stmt* s = sqlite3_next_stmt(own->db, nullptr); s; s = sqlite3_next_stmt(own->db, s))
    if (sqlite3_stmt_busy(s)) sqlite3_reset(s);
  own->run(Txn::Commit);
  own->run(Txn::Begin);
  ++snapshotsEnded;
  return true;
}

Status RecordFile::Impl::fail(int code, const std::string& text) const {
  return Status(code, std::string(errorName(code)) + ": " + layout.fileName + (text.empty() ? "" : " (" + text + ")"));
}

Status RecordFile::Impl::sqlFail(int rc, const char* what) const {
  sqlite3* db = active ? active->db : nullptr;
  std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  std::string detail = std::string(what) + ": " + msg;
  switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return fail(kFileBusy, "waited " + std::to_string(gBusyTimeoutMs / 1000) + " s for another station");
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

// ---------------------------------------------------------------------------------
// Opening, creating, closing.

Status RecordFile::Impl::configure(sqlite3* db, const char* schema) {
  std::string q = quoted(schema);
  int rc = execSql(db, "PRAGMA " + q + ".journal_mode=TRUNCATE");
  if (rc == SQLITE_OK) rc = execSql(db, "PRAGMA " + q + ".synchronous=FULL");
  // A batch of writes (a billing run) touches pages all over the key indexes; a
  // cache too small for them spills in the middle of the transaction, and every
  // spill costs a sync of the journal. The cache only grows as far as it is used.
  if (rc == SQLITE_OK) rc = execSql(db, "PRAGMA " + q + ".cache_size=-" + std::to_string(kCacheKiB));
  if (rc != SQLITE_OK) return sqlFail(rc, "configure");
  return Status::OK();
}

Status RecordFile::Impl::openFile(std::string_view password, bool withPassword, bool readOnly) {
  if (state != State::Closed) return Status::OK();
  if (layout.byteFile) return fail(kBadFile, "a byte file, not a record file");
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return fail(kIoError, std::strerror(errno));
  path = std::string(cwd) + "/" + layout.fileName;
  // The file itself: a symbolic link at its name is refused, never followed
  // (store.h invariant 7), also one that points nowhere (no file is created
  // where it points).
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return fail(kFileNotFound, "");
    return fail(kAccessDenied, std::strerror(errno));
  }
  if (S_ISLNK(st.st_mode)) return fail(kBadFile, kSymlinkRefusal);
  if (!S_ISREG(st.st_mode)) return fail(kBadFile, "not a regular file");
  if (access(path.c_str(), readOnly ? R_OK : R_OK | W_OK) != 0) return fail(kAccessDenied, std::strerror(errno));

  own = std::make_unique<Channel>();
  own->ownsDb = true;
  own->schema = "main";
  own->stmts.assign(static_cast<std::size_t>(Op::kCount) * (layout.keys.size() + 1), nullptr);
  Status s = openConnection(path, &own->db, &own->busy, readOnly);
  if (!s) {
    own.reset();
    return fail(kAccessDenied, s.text());
  }
  active = own.get();

  s = checkSchema();
  if (s && withPassword && layout.ownerPassword) s = checkPassword(password);
  if (s) s = configure(own->db, "main");
  if (!s) {
    own.reset();
    active = nullptr;
    return s;
  }
  mark = std::make_unique<WaitMark>(path);
  own->busy.marks = {mark.get()};
  place(-1, Cursor::Start);
  current = 0;
  state = State::Open;
  return Status::OK();
}

Status RecordFile::Impl::checkSchema() {
  sqlite3_stmt* st = nullptr;
  int rc =
      sqlite3_prepare_v2(own->db, "SELECT type, name, sql FROM sqlite_schema WHERE sql IS NOT NULL", -1, &st, nullptr);
  if (rc != SQLITE_OK) return sqlFail(rc, "read schema");
  std::set<std::string> found;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    if (name == "sqlite_sequence") continue;
    found.insert(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)));
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) return sqlFail(rc, "read schema");
  std::vector<std::string> want = schemaStatements(layout);
  for (const std::string& w : want) {
    if (!found.count(w))
      return fail(kLayoutMismatch,
                  "its table does not match the record layout: " + indexName(w) + " missing or different");
    found.erase(w);
  }
  if (!found.empty())
    return fail(kLayoutMismatch, "its table does not match the record layout: unexpected " + indexName(*found.begin()));
  // The format mark.
  rc = sqlite3_prepare_v2(own->db, "SELECT value FROM \"kvt_meta\" WHERE name='format'", -1, &st, nullptr);
  if (rc != SQLITE_OK) return sqlFail(rc, "read format");
  bool ok = sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) == SQLITE_TEXT &&
            std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), kFormat) == 0;
  sqlite3_finalize(st);
  if (!ok) return fail(kLayoutMismatch, "not marked as a data file of this system");
  return Status::OK();
}

Status RecordFile::Impl::checkPassword(std::string_view password) {
  std::vector<std::uint8_t> salt, key, iter;
  if (!readMetaBlob(own->db, "owner_salt", &salt) || !readMetaBlob(own->db, "owner_key", &key) ||
      !readMetaBlob(own->db, "owner_iterations", &iter) || iter.size() != sizeof(std::int64_t))
    return fail(kLayoutMismatch, "it carries no owner password");
  std::int64_t n;
  std::memcpy(&n, iter.data(), sizeof n);
  if (n < 1 || n > 10000000) return fail(kLayoutMismatch, "its owner password record is damaged");
  auto derived = pbkdf2Sha256(password, salt.data(), salt.size(), static_cast<int>(n));
  if (!constantTimeEqual(key, derived)) return fail(kBadPassword, "the owner password does not open it");
  return Status::OK();
}

Status RecordFile::Impl::create() {
  if (layout.byteFile) return fail(kBadFile, "a byte file, not a record file");
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return fail(kIoError, std::strerror(errno));
  const std::string newPath = std::string(cwd) + "/" + layout.fileName;
  // O_EXCL: a name taken, by a symbolic link too, is never created through.
  int fd = ::open(newPath.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0660);
  if (fd < 0) {
    if (errno == EEXIST && isSymbolicLink(newPath)) return fail(kBadFile, kSymlinkRefusal);
    if (errno == EEXIST) return fail(kFileExists, "");
    return fail(kAccessDenied, std::strerror(errno));
  }
  fchmod(fd, 0660);  // owner and group, whatever the umask
  ::close(fd);

  sqlite3* db = nullptr;
  BusyState busy;
  Status s = openConnection(newPath, &db, &busy);
  auto abandon = [&](const std::string& why) {
    if (db) sqlite3_close_v2(db);
    unlink(newPath.c_str());
    return fail(kIoError, why);
  };
  if (!s) return abandon(s.text());
  if (execSql(db, "PRAGMA journal_mode=TRUNCATE") != SQLITE_OK || execSql(db, "PRAGMA synchronous=FULL") != SQLITE_OK ||
      execSql(db, "BEGIN IMMEDIATE") != SQLITE_OK)
    return abandon(sqlite3_errmsg(db));
  for (const std::string& sql : schemaStatements(layout))
    if (execSql(db, sql) != SQLITE_OK) return abandon(sqlite3_errmsg(db));
  sqlite3_stmt* st = nullptr;
  auto putMeta = [&](const char* name, const void* blob, int n, const char* text, std::int64_t num) {
    if (sqlite3_prepare_v2(db, "INSERT INTO \"kvt_meta\"(name, value) VALUES(?1, ?2)", -1, &st, nullptr) != SQLITE_OK)
      return false;
    sqlite3_bind_text(st, 1, name, -1, SQLITE_STATIC);
    if (blob) sqlite3_bind_blob(st, 2, blob, n, SQLITE_STATIC);
    else if (text) sqlite3_bind_text(st, 2, text, -1, SQLITE_STATIC);
    else sqlite3_bind_int64(st, 2, num);
    bool ok = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    return ok;
  };
  bool ok = putMeta("format", nullptr, 0, kFormat, 0) && putMeta("file", nullptr, 0, layout.fileName.c_str(), 0);
  if (ok && layout.ownerPassword) {
    std::vector<std::uint8_t> salt = randomSalt(16);
    auto key = pbkdf2Sha256(store::ownerPassword(), salt.data(), salt.size(), kOwnerKeyIterations);
    ok = putMeta("owner_salt", salt.data(), static_cast<int>(salt.size()), nullptr, 0) &&
         putMeta("owner_key", key.data(), static_cast<int>(key.size()), nullptr, 0) &&
         putMeta("owner_iterations", nullptr, 0, nullptr, kOwnerKeyIterations);
  }
  if (!ok || execSql(db, "COMMIT") != SQLITE_OK) return abandon(sqlite3_errmsg(db));
  sqlite3_close_v2(db);
  db = nullptr;
  return openFile({}, false);
}

void RecordFile::Impl::close() {
  if (state == State::Closed) return;
  // Transactions this file takes part in end here; their connections go.
  for (auto it = gGroups.begin(); it != gGroups.end();) {
    auto& g = *it;
    if (std::find_if(g->members.begin(), g->members.end(), [this](RecordFile* f) { return f->impl_.get() == this; }) !=
        g->members.end()) {
      if (g->active) g->active->rollback();
      it = gGroups.erase(it);
    } else {
      ++it;
    }
  }
  // A hold or a read scope ends without writing.
  stopReading(&reading);
  endWalk();
  if (sqlite3_get_autocommit(own->db) == 0) own->run(Txn::Rollback);
  endWrites();
  own.reset();
  mark.reset();
  loader = nullptr;
  active = nullptr;
  state = State::Closed;
  readScopes = 0;
  current = 0;
  cursor.where = Cursor::Start;
}

// ---------------------------------------------------------------------------------
// Reads.

// Steps a bound count query; -1 on error.
std::int64_t RecordFile::Impl::count(sqlite3_stmt* s) {
  if (!s) return -1;
  StmtReset r{s};
  if (sqlite3_step(s) != SQLITE_ROW) return -1;
  return sqlite3_column_int64(s, 0);
}

// Steps a bound one-row query and decodes the row into the scratch record; the
// statement is reset. notFound is the error when there is no row.
Status RecordFile::Impl::readRow(sqlite3_stmt* s, int notFound, std::int64_t* ptr) {
  StmtReset r{s};
  int rc = sqlite3_step(s);
  if (rc == SQLITE_DONE) return fail(notFound, notFound == kEndOfFile ? "no more records" : "");
  if (rc != SQLITE_ROW) return sqlFail(rc, "read");
  std::string fault;
  if (!decoder.row(s, scratch.data(), ptr, &fault))
    return fail(kBadFile, "record " + std::to_string(*ptr) + ": " + fault);
  return Status::OK();
}

// The record of a pointer into the scratch record, nothing else changed.
Status RecordFile::Impl::readPointer(RecPtr pointer, std::int64_t* ptr) {
  sqlite3_stmt* s = stmt(Op::ByPtr, -1);
  if (!s) return sqlFail(sqlite3_errcode(active->db), "read");
  sqlite3_bind_int64(s, 1, pointer);
  return readRow(s, kRecordNotFound, ptr);
}

// The scratch record becomes the buffer and the current record.
Status RecordFile::Impl::takeRow(std::int64_t ptr) {
  std::memcpy(buffer, scratch.data(), layout.structSize);
  current = static_cast<RecPtr>(ptr);
  if (writeTxn) {
    image = scratch;
    imageTxn = writeTxn;
    imagePtr = current;
  }
  return Status::OK();
}

Status RecordFile::Impl::getByKey(int key) {
  sqlite3_stmt* s = stmt(Op::GetEq, key);
  if (!s) return sqlFail(sqlite3_errcode(active->db), "read");
  const KeyDesc& k = layout.keys[static_cast<std::size_t>(key)];
  int at = 1;
  for (int fi : k.fields) bindField(s, at++, layout.fields[static_cast<std::size_t>(fi)], buffer);
  std::int64_t ptr;
  Status st = readRow(s, kRecordNotFound, &ptr);
  return st ? takeRow(ptr) : st;
}

Status RecordFile::Impl::getByPointer(RecPtr pointer) {
  std::int64_t ptr;
  Status st = readPointer(pointer, &ptr);
  return st ? takeRow(ptr) : st;
}

Status RecordFile::Impl::setRecord(int key, RecPtr pointer) {
  std::int64_t ptr;
  Status st = readPointer(pointer, &ptr);
  if (!st) return st;
  std::memcpy(cursor.rec.data(), scratch.data(), layout.structSize);
  place(key, Cursor::Before);
  cursor.ptr = ptr;
  return Status::OK();
}

// The statement that reads from the cursor on (forward or back): a one-record
// keyset step, or with `walk` the same range without a limit.
// REQUIRES: !atEnd(forward).
Op RecordFile::Impl::stepOp(bool forward, bool walk) const {
  const Cursor& c = cursor;
  Op op;
  if (forward) op = c.where == Cursor::Start ? Op::First : c.where == Cursor::After ? Op::NextGt : Op::NextGe;
  else op = c.where == Cursor::End ? Op::Last : c.where == Cursor::After ? Op::PrevLe : Op::PrevLt;
  constexpr int kWalk = static_cast<int>(Op::WalkFirst) - static_cast<int>(Op::First);
  return walk ? static_cast<Op>(static_cast<int>(op) + kWalk) : op;
}

// The statement of one keyset step from the cursor, bound, with `offset` records
// passed over; nullptr when the cursor stands at that end of the order.
sqlite3_stmt* RecordFile::Impl::stepStatement(bool forward, int offset) {
  if (atEnd(forward)) return nullptr;
  const Op op = stepOp(forward, false);
  sqlite3_stmt* s = stmt(op, cursor.order);
  if (!s) return nullptr;
  int n = op == Op::First || op == Op::Last
              ? 0
              : bindOrder(s, layout, cursor.order, cursor.rec.data(), cursor.ptr, cursor.raw);
  sqlite3_bind_int(s, n + 1, offset);
  return s;
}

// One keyset step from the cursor: `count` records forward or back. With `read`
// the record reached goes to the buffer and becomes current; otherwise (skip) only
// the cursor moves. Without a record there the cursor stays for a read, and goes to
// the end (or start) for a skip. Inside a read scope the walk's statement steps
// instead, with the same results.
Status RecordFile::Impl::move(bool forward, int count, bool read) {
  if (state == State::Reading) {
    // A skip that does not go on with a walk is one keyset query: stepping a
    // new statement over the records would read each of them, where OFFSET
    // passes them in the index.
    if (read || (walk.stmt && walk.forward == forward)) return walkMove(forward, count, read);
    endWalk();
  }
  Cursor& c = cursor;
  sqlite3_stmt* s = stepStatement(forward, count - 1);
  if (!s) {
    if (!atEnd(forward)) return sqlFail(sqlite3_errcode(active->db), "read");
    return fail(kEndOfFile, forward ? "end of file" : "beginning of file");
  }
  StmtReset r{s};
  const int rc = sqlite3_step(s);
  if (rc == SQLITE_DONE) {
    if (!read) c.where = forward ? Cursor::End : Cursor::Start;
    return fail(kEndOfFile, "no more records");
  }
  if (rc != SQLITE_ROW) return sqlFail(rc, "read");
  std::int64_t ptr = 0;
  std::string fault;
  if (!decoder.row(s, scratch.data(), &ptr, &fault)) [[unlikely]]
    return passDamaged(s, ptr, forward, read, fault);
  c.dropRaw();
  std::memcpy(c.rec.data(), scratch.data(), layout.structSize);
  c.ptr = ptr;
  c.where = forward ? Cursor::After : Cursor::Before;
  return read ? takeRow(ptr) : Status::OK();
}

// The statement stands on a row that does not decode: the cursor passes it all
// the same, its boundary the row's own key values and pointer, so that the next
// read goes on with the record after it. A read reports the record (error 46
// naming it); a skip reads nothing and passes it as any other. The buffer and the
// current record stay as they were.
Status RecordFile::Impl::passDamaged(sqlite3_stmt* s, std::int64_t ptr, bool forward, bool read,
                                     const std::string& fault) {
  Cursor& c = cursor;
  c.dropRaw();
  if (c.order >= 0) {
    for (int fi : layout.keys[static_cast<std::size_t>(c.order)].fields) {
      sqlite3_value* v = sqlite3_value_dup(sqlite3_column_value(s, fi + 1));
      if (!v) throw std::bad_alloc();
      c.raw.push_back(v);
    }
  }
  c.ptr = ptr;
  c.where = forward ? Cursor::After : Cursor::Before;
  if (!read) return Status::OK();
  passed = true;
  return fail(kBadFile, "record " + std::to_string(ptr) + ": " + fault);
}

// Whether a record follows (or precedes) the cursor; an error reads as none.
bool RecordFile::Impl::probe(bool forward) {
  // A probe the other way than the walk leaves the walk alone.
  if (state == State::Reading && (!walk.stmt || walk.forward == forward)) return walkProbe(forward);
  sqlite3_stmt* s = stepStatement(forward, 0);
  if (!s) return false;
  StmtReset r{s};
  return sqlite3_step(s) == SQLITE_ROW;
}

// The walk's statement from the cursor on. REQUIRES: !atEnd(forward).
Status RecordFile::Impl::startWalk(bool forward) {
  endWalk();
  const Op op = stepOp(forward, true);
  sqlite3_stmt* s = stmt(op, cursor.order);
  if (!s) return sqlFail(sqlite3_errcode(active->db), "read");
  // Bound to a copy: the cursor's own values change with every step.
  walk.from = cursor.rec;
  if (op != Op::WalkFirst && op != Op::WalkLast)
    bindOrder(s, layout, cursor.order, walk.from.data(), cursor.ptr, cursor.raw);
  walk.stmt = s;
  walk.forward = forward;
  walk.pending = walk.done = false;
  return Status::OK();
}

// The walk's next row: SQLITE_ROW (the statement stands on it), SQLITE_DONE, or
// an error.
int RecordFile::Impl::walkStep() {
  if (walk.pending) {
    walk.pending = false;
    return SQLITE_ROW;
  }
  if (walk.done) return SQLITE_DONE;
  int rc = sqlite3_step(walk.stmt);
  if (rc == SQLITE_DONE) walk.done = true;
  return rc;
}

// move() inside a read scope: a read, or a skip the way the walk goes. Nothing
// can change the file under the scope, so the statement's rows are the records
// a keyset step would read, one after the other; everything else that moves the
// cursor ends the walk (place()).
Status RecordFile::Impl::walkMove(bool forward, int count, bool read) {
  Cursor& c = cursor;
  if (atEnd(forward)) return fail(kEndOfFile, forward ? "end of file" : "beginning of file");
  if (!walk.stmt || walk.forward != forward) {
    Status st = startWalk(forward);
    if (!st) return st;
  }
  for (int i = 0; i < count; ++i) {
    int rc = walkStep();
    if (rc == SQLITE_ROW) continue;
    if (rc != SQLITE_DONE) {
      endWalk();
      return sqlFail(rc, "read");
    }
    if (!read) c.where = forward ? Cursor::End : Cursor::Start;
    return fail(kEndOfFile, "no more records");
  }
  std::int64_t ptr = 0;
  std::string fault;
  // A record that does not decode is passed; the walk goes on after it.
  if (!decoder.row(walk.stmt, scratch.data(), &ptr, &fault)) [[unlikely]]
    return passDamaged(walk.stmt, ptr, forward, read, fault);
  c.dropRaw();
  std::memcpy(c.rec.data(), scratch.data(), layout.structSize);
  c.ptr = ptr;
  c.where = forward ? Cursor::After : Cursor::Before;
  return read ? takeRow(ptr) : Status::OK();
}

// probe() inside a read scope: the walk steps to the record and keeps it for the
// read that usually follows.
bool RecordFile::Impl::walkProbe(bool forward) {
  if (atEnd(forward)) return false;
  if (!walk.stmt && !startWalk(forward)) return false;
  int rc = walkStep();
  if (rc == SQLITE_ROW) {
    walk.pending = true;
    return true;
  }
  if (rc != SQLITE_DONE) endWalk();
  return false;
}

Status RecordFile::Impl::position(int key, std::int64_t* pos) {
  std::int64_t ptr;
  Status st = readPointer(current, &ptr);
  if (!st) return st;
  sqlite3_stmt* c = stmt(Op::CountLt, key);
  if (!c) return sqlFail(sqlite3_errcode(active->db), "count");
  bindOrder(c, layout, key, scratch.data(), ptr);
  StmtReset r{c};
  int rc = sqlite3_step(c);
  if (rc != SQLITE_ROW) return sqlFail(rc, "count");
  *pos = sqlite3_column_int64(c, 0) + 1;
  return Status::OK();
}

Status RecordFile::Impl::getPosition(int key, std::int64_t pos) {
  if (pos < 1 || pos > INT32_MAX) return fail(kRecordNotFound, "");
  sqlite3_stmt* s = stmt(Op::First, key);
  if (!s) return sqlFail(sqlite3_errcode(active->db), "read");
  sqlite3_bind_int64(s, 1, pos - 1);
  std::int64_t ptr;
  Status st = readRow(s, kRecordNotFound, &ptr);
  return st ? takeRow(ptr) : st;
}

// The key's fields and pointers straight from its index, from the key value in
// the buffer on. Each entry's fields are checked like a record's (design note 4)
// in the scratch record before they reach the buffer.
Status RecordFile::Impl::scanKey(int key, bool (*visit)(void*, RecPtr), void* context) {
  sqlite3_stmt* s = stmt(Op::ScanKey, key);
  if (!s) return sqlFail(sqlite3_errcode(active->db), "read");
  const KeyDesc& k = layout.keys[static_cast<std::size_t>(key)];
  // Bound to a copy: the visits change the buffer.
  std::vector<char> from(static_cast<const char*>(buffer), static_cast<const char*>(buffer) + layout.structSize);
  int at = 1;
  for (int fi : k.fields) bindField(s, at++, layout.fields[static_cast<std::size_t>(fi)], from.data());
  // A scan passes over each page of the index once. Kept in the file's full
  // cache, those pages would grow the process by the size of the index (20 MB
  // for the billing key of a million transactions) and push out the pages other
  // reads use; the scan runs in a small cache instead, used as a ring. Only
  // outside a write transaction: there the cache may hold pages not yet written.
  struct Scan {
    Impl& m;
    sqlite3_stmt* s;
    bool ring;
    Scan(Impl& impl, sqlite3_stmt* st) : m(impl), s(st), ring(impl.state == State::Reading) {
      ++m.scanning;
      if (ring) execSql(m.own->db, "PRAGMA main.cache_size=-" + std::to_string(kScanCacheKiB));
    }
    ~Scan() {
      sqlite3_reset(s);
      if (ring) execSql(m.own->db, "PRAGMA main.cache_size=-" + std::to_string(kCacheKiB));
      --m.scanning;
    }
  } scan(*this, s);
  std::string fault;
  // An entry that does not decode is passed, not visited; the first is reported
  // when the scan ends.
  Status damaged = Status::OK();
  // The entry visited last, to go on after when a visit ended the scan's
  // snapshot (design note 10): the statement starts again from its key value
  // and passes the entries up to it.
  std::vector<char> last(layout.structSize);
  std::int64_t lastPtr = 0;
  bool resumed = false;
  for (;;) {
    int rc = sqlite3_step(s);
    if (rc == SQLITE_DONE) return damaged;
    if (rc != SQLITE_ROW) return sqlFail(rc, "read");
    const std::int64_t ptr = sqlite3_column_int64(s, 0);
    int col = 1;
    bool ok = RowDecoder::pointerInRange(ptr, &fault);
    for (std::size_t i = 0; ok && i < k.fields.size(); ++i)
      ok = decoder.field(s, col++, k.fields[i], scratch.data(), &fault);
    if (!ok) [[unlikely]] {
      if (damaged.ok()) damaged = fail(kBadFile, "record " + std::to_string(ptr) + ": " + fault);
      continue;
    }
    if (resumed) {
      if (layout.sameKey(k, scratch.data(), last.data()) && (k.unique || ptr <= lastPtr)) continue;
      resumed = false;
    }
    for (int fi : k.fields) {
      const FieldDesc& f = layout.fields[static_cast<std::size_t>(fi)];
      std::memcpy(static_cast<char*>(buffer) + f.offset, scratch.data() + f.offset, f.width);
      std::memcpy(last.data() + f.offset, scratch.data() + f.offset, f.width);
    }
    lastPtr = ptr;
    const std::uint64_t ended = snapshotsEnded;
    if (!visit(context, static_cast<RecPtr>(ptr))) return damaged;
    if (snapshotsEnded != ended) {
      at = 1;
      for (int fi : k.fields) bindField(s, at++, layout.fields[static_cast<std::size_t>(fi)], last.data());
      resumed = true;
    }
  }
}

// ---------------------------------------------------------------------------------
// Holds and writes.

// A transaction on the own connection: a read scope's (deferred) or a hold's.
Status RecordFile::Impl::begin(bool immediate) {
  int rc = immediate ? own->beginHold(own->busy) : own->run(Txn::Begin);
  if (rc != SQLITE_OK) return sqlFail(rc, "begin");
  return Status::OK();
}

Status RecordFile::Impl::commit() {
  int rc = own->run(Txn::Commit);
  if (rc != SQLITE_OK) {
    Status s = sqlFail(rc, "commit");
    rollback();
    return s;
  }
  return Status::OK();
}

void RecordFile::Impl::rollback() {
  if (sqlite3_get_autocommit(own->db) == 0) own->run(Txn::Rollback);
}

Status RecordFile::Impl::hold() {
  if (state != State::Open) return Status::OK();  // Held, or in a transaction
  Status s = begin(true);
  if (!s) return s;
  state = State::Held;
  writeTxn = ++gWriteTxns;
  return Status::OK();
}

void RecordFile::Impl::release() {
  if (state != State::Held) return;
  rollback();
  state = State::Open;
  endWrites();
}

// The UPDATE of the fields that differ from the record as it stands in the file,
// bound but for the pointer (bound: the parameters bound), or nullptr when the
// image is not of this write transaction and record: then every field is written.
sqlite3_stmt* RecordFile::Impl::changedUpdate(int* bound) {
  if (!writeTxn || imageTxn != writeTxn || imagePtr != current) return nullptr;
  const std::size_t n = layout.fields.size();
  std::vector<bool> changed(n + (layout.memo ? 1 : 0));
  for (std::size_t i = 0; i < n; ++i) {
    const FieldDesc& f = layout.fields[i];
    changed[i] = f.isText() ? f.getText(buffer) != f.getText(image.data()) : f.getInt(buffer) != f.getInt(image.data());
  }
  if (layout.memo) changed[n] = layout.memo->getText(buffer) != layout.memo->getText(image.data());
  sqlite3_stmt*& s = active->updates[changed];
  if (!s) {
    std::string sets;
    int at = 1;
    for (std::size_t i = 0; i < changed.size(); ++i) {
      if (!changed[i]) continue;
      sets +=
          (at > 1 ? "," : "") + quoted(i < n ? layout.fields[i].name : layout.memo->name) + "=?" + std::to_string(at);
      ++at;
    }
    // Nothing changed: the statement still finds the record (and counts it).
    if (sets.empty()) sets = "ptr=ptr";
    s = prepareOn(*active,
                  "UPDATE " + quoted(active->schema) + ".\"rec\" SET " + sets + " WHERE ptr=?" + std::to_string(at));
    if (!s) return nullptr;
  }
  int at = 1;
  for (std::size_t i = 0; i < n; ++i)
    if (changed[i]) bindField(s, at++, layout.fields[i], buffer);
  if (layout.memo && changed[n]) {
    std::string_view m = layout.memo->getText(buffer);
    sqlite3_bind_text(s, at++, m.data(), static_cast<int>(m.size()), SQLITE_STATIC);
  }
  *bound = at - 1;
  return s;
}

// A write in state Open (a hold and a write in one), Held (ends the hold) or
// InTransaction (neither begins nor ends anything).
Status RecordFile::Impl::runWrite(Op op) {
  const bool own = state != State::InTransaction;
  if (state == State::Open) {
    Status s = begin(true);
    if (!s) return s;
  }
  Status result;
  int bound = 0;
  sqlite3_stmt* s = op == Op::Update ? changedUpdate(&bound) : nullptr;
  if (s) {
    sqlite3_bind_int64(s, bound + 1, current);
  } else if ((s = stmt(op, -1))) {
    if (op == Op::Delete) {
      sqlite3_bind_int64(s, 1, current);
    } else {
      bindRecord(s, layout, buffer);
      if (op == Op::Update)
        sqlite3_bind_int64(s, static_cast<int>(layout.fields.size() + (layout.memo ? 1 : 0) + 1), current);
    }
  }
  if (!s) {
    result = sqlFail(sqlite3_errcode(active->db), "write");
  } else {
    StmtReset r{s};
    int rc = sqlite3_step(s);
    if (rc != SQLITE_DONE) {
      result = sqlFail(rc, "write");
    } else if (op == Op::Insert) {
      std::int64_t p = sqlite3_last_insert_rowid(active->db);
      if (p > INT32_MAX) result = fail(kIoError, "record pointers exhausted");
      else current = static_cast<RecPtr>(p);
    } else if (sqlite3_changes(active->db) == 0) {
      result = fail(kRecordNotFound, "");
    }
  }
  // The record now stands in the file as the buffer holds it (for the next put of
  // the same transaction).
  if (result && op != Op::Delete && writeTxn) {
    image.assign(static_cast<const char*>(buffer), static_cast<const char*>(buffer) + layout.structSize);
    imageTxn = writeTxn;
    imagePtr = current;
  }
  if (own) {
    if (result) result = commit();
    else rollback();
    state = State::Open;
    endWrites();
  }
  if (result && op == Op::Delete) current = 0;
  return result;
}

// ---------------------------------------------------------------------------------
// Bulk loads (design note 7).

// Open -> Loading on an empty file; a file with records is released again.
Status RecordFile::Impl::loadBegin(bool* loading) {
  *loading = false;
  Status s = begin(true);
  if (!s) return s;
  sqlite3_stmt* c = stmt(Op::CountUpTo, -1);
  if (c) sqlite3_bind_int64(c, 1, 1);
  const std::int64_t n = count(c);
  if (n != 0) {
    rollback();
    return n < 0 ? sqlFail(sqlite3_errcode(own->db), "count") : Status::OK();
  }
  for (const KeyDesc& k : layout.keys) {
    int rc = execSql(own->db, "DROP INDEX \"main\"." + quoted("key_" + k.name));
    if (rc != SQLITE_OK) {
      s = sqlFail(rc, "drop index");
      rollback();
      return s;
    }
  }
  state = State::Loading;
  *loading = true;
  return Status::OK();
}

Status RecordFile::Impl::loadAdd() {
  sqlite3_stmt* s = stmt(Op::Insert, -1);
  if (!s) return sqlFail(sqlite3_errcode(own->db), "write");
  bindRecord(s, layout, buffer);
  StmtReset r{s};
  int rc = sqlite3_step(s);
  if (rc != SQLITE_DONE) return sqlFail(rc, "write");
  std::int64_t p = sqlite3_last_insert_rowid(own->db);
  if (p > INT32_MAX) return fail(kIoError, "record pointers exhausted");
  current = static_cast<RecPtr>(p);
  return Status::OK();
}

// Every record of a unique key whose value a lower pointer has, with the lowest.
Status RecordFile::Impl::findDuplicates(int key, std::vector<BulkLoad::Duplicate>* duplicates) {
  const std::string sql = "SELECT ptr, first FROM (SELECT ptr, min(ptr) OVER (PARTITION BY " +
                          joined(orderColumns(layout, key), ",") +
                          ") AS first FROM \"main\".\"rec\") WHERE ptr<>first ORDER BY ptr";
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(own->db, sql.c_str(), -1, &st, nullptr);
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
Status RecordFile::Impl::loadFinish(bool keep, std::vector<BulkLoad::Duplicate>* duplicates) {
  const std::vector<std::string> schema = schemaStatements(layout);  // the table, the indexes, the meta table
  Status s;
  for (bool unique : {true, false}) {
    if (!unique && !keep) break;
    for (std::size_t k = 0; s && k < layout.keys.size(); ++k) {
      if (layout.keys[k].unique != unique) continue;
      int rc = execSql(own->db, schema[1 + k]);
      if ((rc & 0xFF) == SQLITE_CONSTRAINT && unique) s = findDuplicates(static_cast<int>(k), duplicates);
      else if (rc != SQLITE_OK) s = sqlFail(rc, "build index");
    }
    if (s && !duplicates->empty()) s = fail(kDuplicateKey, "");
    if (!s) break;
  }
  if (s && keep) s = commit();  // rolls back when it fails
  loadEnd();                    // rolls back what is not committed
  return s;
}

void RecordFile::Impl::loadEnd() {
  rollback();  // nothing when committed
  state = State::Open;
  loader = nullptr;
}

BulkLoad::~BulkLoad() { abandon(); }

Status BulkLoad::begin() {
  RecordFile::Impl& m = *file_.impl_;
  if (begun_) m.misuse("BulkLoad::begin() of a load begun before");
  if (!m.enter(in(State::Closed, State::Open), "BulkLoad::begin()")) return m.notOpen();
  begun_ = true;
  duplicates_.clear();
  bool loading = false;
  Status s = m.loadBegin(&loading);
  if (loading) m.loader = this;
  return s;
}

bool BulkLoad::loading() const { return file_.impl_->loader == this && file_.impl_->state == State::Loading; }

Status BulkLoad::add() {
  RecordFile::Impl& m = *file_.impl_;
  m.enter(in(State::Loading), "BulkLoad::add()");
  if (m.loader != this) m.misuse("BulkLoad::add() of another load");
  return m.loadAdd();
}

Status BulkLoad::finish(bool keep) {
  RecordFile::Impl& m = *file_.impl_;
  m.enter(in(State::Loading), "BulkLoad::finish()");
  if (m.loader != this) m.misuse("BulkLoad::finish() of another load");
  return m.loadFinish(keep, &duplicates_);
}

void BulkLoad::abandon() {
  if (loading()) file_.impl_->loadEnd();
}

// ---------------------------------------------------------------------------------
// The public calls: the state check, then the work.

RecordFile::RecordFile(const Layout& layout, void* buffer)
    : layout_(layout), buffer_(buffer), impl_(std::make_unique<Impl>(layout, buffer)) {}

RecordFile::~RecordFile() { close(); }

RecordFile::State RecordFile::state() const { return impl_->state; }

RecPtr RecordFile::pointer() const { return impl_->current; }

void RecordFile::foreignKey(const Layout* l, int index) const {
  if (l != &layout_) throw std::logic_error("a key of " + l->fileName + " used on " + layout_.fileName);
  throw std::logic_error(layout_.fileName + ": key index " + std::to_string(index) + " out of range (" +
                         std::to_string(layout_.keys.size()) + " keys)");
}

Status RecordFile::open() {
  impl_->enter(kAnyState, "open()");
  return impl_->openFile(store::ownerPassword(), true);
}

Status RecordFile::open(std::string_view password) {
  impl_->enter(kAnyState, "open()");
  return impl_->openFile(password, true);
}

Status RecordFile::openReadOnly() {
  impl_->enter(kAnyState, "openReadOnly()");
  return impl_->openFile(store::ownerPassword(), true, true);
}

Status RecordFile::create() {
  impl_->enter(in(State::Closed), "create()");
  return impl_->create();
}

Status RecordFile::openOrCreate() {
  Status s = open();
  if (s.isFileNotFound()) s = create();
  return s;
}

void RecordFile::close() {
  impl_->enter(kEveryState, "close()");
  impl_->noScan("close()");
  impl_->close();
}

std::int64_t RecordFile::records() {
  if (!impl_->enter(kAnyState, "records()")) return -1;
  return impl_->count(impl_->stmt(Op::Count, -1));
}

std::int64_t RecordFile::records(std::int64_t atMost) {
  if (!impl_->enter(kAnyState, "records()")) return -1;
  sqlite3_stmt* s = impl_->stmt(Op::CountUpTo, -1);
  if (s) sqlite3_bind_int64(s, 1, atMost);
  return impl_->count(s);
}

void RecordFile::clear() { layout_.clear(buffer_); }

Status RecordFile::getByKey(int key) {
  checkedKey(&layout_, key);
  if (!impl_->enter(kAnyState, "getByKey()")) return impl_->notOpen();
  return impl_->getByKey(key);
}

Status RecordFile::getByPointer(RecPtr pointer) {
  if (!impl_->enter(kAnyState, "getByPointer()")) return impl_->notOpen();
  return impl_->getByPointer(pointer);
}

void RecordFile::set(int key) {
  checkedKey(&layout_, key);
  impl_->enter(kAnyState, "set()");
  impl_->place(key, Cursor::Start);
}

void RecordFile::setValue(int key) {
  checkedKey(&layout_, key);
  impl_->enter(kAnyState, "setValue()");
  impl_->place(key, Cursor::Before);
  std::memcpy(impl_->cursor.rec.data(), buffer_, layout_.structSize);
  impl_->cursor.ptr = INT64_MIN;
}

void RecordFile::setEnd(int key) {
  checkedKey(&layout_, key);
  impl_->enter(kAnyState, "setEnd()");
  impl_->place(key, Cursor::End);
}

void RecordFile::setPhysical() {
  impl_->enter(kAnyState, "setPhysical()");
  impl_->place(-1, Cursor::Start);
}

Status RecordFile::setRecord(int key, RecPtr pointer) {
  checkedKey(&layout_, key);
  if (!impl_->enter(kAnyState, "setRecord()")) return impl_->notOpen();
  return impl_->setRecord(key, pointer);
}

Status RecordFile::setPhysical(RecPtr pointer) {
  if (!impl_->enter(kAnyState, "setPhysical()")) return impl_->notOpen();
  return impl_->setRecord(-1, pointer);
}

Status RecordFile::next() {
  impl_->passed = false;
  if (!impl_->enter(kAnyState, "next()")) return impl_->notOpen();
  return impl_->move(true, 1, true);
}

Status RecordFile::previous() {
  impl_->passed = false;
  if (!impl_->enter(kAnyState, "previous()")) return impl_->notOpen();
  return impl_->move(false, 1, true);
}

bool RecordFile::passedDamaged() const { return impl_->passed; }

Status RecordFile::skip(int n) {
  if (!impl_->enter(kAnyState, "skip()")) return impl_->notOpen();
  if (n == 0) return Status::OK();
  return impl_->move(n > 0, n > 0 ? n : -n, false);
}

Status RecordFile::scanKeys(int key, bool (*visit)(void*, RecPtr), void* context) {
  checkedKey(&layout_, key);
  if (!impl_->enter(kAnyState, "scanKey()")) return impl_->notOpen();
  impl_->noScan("scanKey()");
  ReadScope scope(*this);  // one snapshot; in state Open it makes the file Reading
  return impl_->scanKey(key, visit, context);
}

bool RecordFile::eof() { return !impl_->enter(kAnyState, "eof()") || !impl_->probe(true); }
bool RecordFile::bof() { return !impl_->enter(kAnyState, "bof()") || !impl_->probe(false); }

Status RecordFile::position(int key, std::int64_t* pos) {
  checkedKey(&layout_, key);
  if (!impl_->enter(kAnyState, "position()")) return impl_->notOpen();
  if (impl_->current == 0) impl_->misuse("position() without a current record");
  return impl_->position(key, pos);
}

Status RecordFile::getPosition(int key, std::int64_t pos) {
  checkedKey(&layout_, key);
  if (!impl_->enter(kAnyState, "getPosition()")) return impl_->notOpen();
  return impl_->getPosition(key, pos);
}

Status RecordFile::hold() {
  if (!impl_->enter(kNotReading, "hold()")) return impl_->notOpen();
  return impl_->hold();
}

void RecordFile::release() {
  impl_->enter(kAnyState, "release()");
  impl_->noScan("release()");
  impl_->release();
}

bool RecordFile::othersWaiting() {
  if (!impl_->enter(kAnyState, "othersWaiting()")) return false;
  return impl_->mark->othersWaiting();
}

Status RecordFile::add() {
  if (!impl_->enter(kNotReading, "add()")) return impl_->notOpen();
  impl_->noScan("add()");
  return impl_->runWrite(Op::Insert);
}

Status RecordFile::put() {
  if (!impl_->enter(kNotReading, "put()")) return impl_->notOpen();
  impl_->noScan("put()");
  if (impl_->current == 0) impl_->misuse("put() without a current record");
  return impl_->runWrite(Op::Update);
}

Status RecordFile::del() {
  if (!impl_->enter(kNotReading, "del()")) return impl_->notOpen();
  impl_->noScan("del()");
  if (impl_->current == 0) impl_->misuse("del() without a current record");
  return impl_->runWrite(Op::Delete);
}

// Open: the first scope begins a read transaction and makes the file Reading;
// Reading: one more scope. Elsewhere the scope changes nothing.
RecordFile::ReadScope::ReadScope(RecordFile& f) : file_(&f), counted_(false) {
  Impl& m = *f.impl_;
  m.enter(kAnyState, "ReadScope");
  if (m.state == State::Open && m.begin(false)) {
    m.state = State::Reading;
    m.readScopes = 0;
    m.reading = {nullptr, &m, &m.own->busy, [](void* file) { return static_cast<Impl*>(file)->letGo(); }};
    startReading(&m.reading);
  }
  if (m.state == State::Reading) {
    ++m.readScopes;
    counted_ = true;
  }
}

RecordFile::ReadScope::~ReadScope() {
  Impl& m = *file_->impl_;
  // The file may have been closed (and opened again) inside the scope.
  if (!counted_ || m.state != State::Reading || m.readScopes == 0) return;
  if (--m.readScopes == 0) {
    stopReading(&m.reading);
    m.endWalk();
    ignoreStatus(m.commit(), "ending a read snapshot writes nothing, and a failed commit has rolled it back");
    m.state = State::Open;
  }
}

// ---------------------------------------------------------------------------------
// Transactions over several files.

struct Transaction::Impl {
  std::vector<RecordFile*> files;  // in locking order, each once
  Group* group = nullptr;
  bool active = false;
};

Transaction::Transaction(std::initializer_list<RecordFile*> files) : impl_(std::make_unique<Impl>()) {
  std::vector<RecordFile*>& f = impl_->files;
  f.assign(files);
  // Every process locks the files of a transaction in one order, by file name:
  // in the order of the objects in memory, two programs could each hold a file
  // that the other waits for, until the busy timeout.
  std::sort(f.begin(), f.end(),
            [](RecordFile* a, RecordFile* b) { return a->name() != b->name() ? a->name() < b->name() : a < b; });
  f.erase(std::unique(f.begin(), f.end()), f.end());
}

Transaction::~Transaction() {
  if (impl_->active) rollback();
}

bool Transaction::active() const { return impl_->active; }

namespace {
[[noreturn]] void transactionMisuse(const std::vector<RecordFile*>& files, const char* what) {
  std::string names;
  for (const RecordFile* f : files) names += (names.empty() ? "" : ", ") + f->name();
  throw std::logic_error(names + ": " + what);
}
}  // namespace

Status Transaction::begin() {
  Impl& t = *impl_;
  if (t.active) transactionMisuse(t.files, "Transaction::begin() of an active transaction");
  for (RecordFile* f : t.files)
    if (!f->impl_->enter(in(State::Closed, State::Open), "Transaction::begin()")) return f->impl_->notOpen();
  // The connection with exactly these files attached, made on first use.
  t.group = nullptr;
  for (auto& g : gGroups)
    if (g->members == t.files) t.group = g.get();
  if (!t.group) {
    auto g = std::make_unique<Group>();
    g->members = t.files;
    Status s = openConnection(t.files[0]->impl_->path, &g->db, &g->busy);
    for (std::size_t i = 0; s && i < t.files.size(); ++i) {
      RecordFile::Impl& m = *t.files[i]->impl_;
      std::string schema = i == 0 ? "main" : "f" + std::to_string(i);
      if (i > 0) {
        sqlite3_stmt* st = nullptr;
        std::string sql = "ATTACH DATABASE ?1 AS " + quoted(schema);
        if (sqlite3_prepare_v2(g->db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
          sqlite3_bind_text(st, 1, m.path.c_str(), -1, SQLITE_TRANSIENT);
          if (sqlite3_step(st) != SQLITE_DONE) s = Status(kIoError, sqlite3_errmsg(g->db));
          sqlite3_finalize(st);
        } else {
          s = Status(kIoError, sqlite3_errmsg(g->db));
        }
      }
      if (s) s = m.configure(g->db, schema.c_str());
      auto ch = std::make_unique<Channel>();
      ch->db = g->db;
      ch->schema = schema;
      ch->stmts.assign(static_cast<std::size_t>(Op::kCount) * (m.layout.keys.size() + 1), nullptr);
      g->channels.push_back(std::move(ch));
    }
    if (!s) return Status(kIoError, "File System Error: " + t.files[0]->name() + " (" + s.text() + ")");
    for (RecordFile* f : t.files) g->busy.marks.push_back(f->impl_->mark.get());
    t.group = g.get();
    gGroups.push_back(std::move(g));
  }
  int rc = t.group->channels[0]->beginHold(t.group->busy);
  if (rc != SQLITE_OK) {
    RecordFile::Impl& first = *t.files[0]->impl_;
    first.active = t.group->channels[0].get();
    Status s = first.sqlFail(rc, "begin");
    first.active = first.own.get();
    return s;
  }
  const std::uint64_t txn = ++gWriteTxns;
  for (std::size_t i = 0; i < t.files.size(); ++i) {
    RecordFile::Impl& m = *t.files[i]->impl_;
    m.state = State::InTransaction;
    m.active = t.group->channels[i].get();
    m.writeTxn = txn;
  }
  t.group->active = this;
  t.active = true;
  return Status::OK();
}

void Transaction::detach() {
  for (RecordFile* f : impl_->files) {
    RecordFile::Impl& m = *f->impl_;
    if (m.state == State::InTransaction) m.state = State::Open;
    m.active = m.own.get();
    m.endWrites();
  }
  if (impl_->group) impl_->group->active = nullptr;
  impl_->active = false;
}

Status Transaction::commit() {
  Impl& t = *impl_;
  if (!t.active) transactionMisuse(t.files, "Transaction::commit() without an active transaction");
  int rc = t.group->channels[0]->run(Txn::Commit);
  if (rc != SQLITE_OK) {
    Status s = t.files[0]->impl_->sqlFail(rc, "commit");
    rollback();
    return s;
  }
  detach();
  return Status::OK();
}

void Transaction::rollback() {
  if (!impl_->active) return;
  if (sqlite3_get_autocommit(impl_->group->db) == 0) impl_->group->channels[0]->run(Txn::Rollback);
  detach();
}

namespace store {

void setBusyTimeoutMs(int ms) { gBusyTimeoutMs = ms; }
int busyTimeoutMs() { return gBusyTimeoutMs; }

std::string ownerPassword() {
  const char* v = std::getenv("KVT_OWNER_PASSWORD");
  return v && *v ? v : kDefaultOwnerPassword;
}

}  // namespace store

}  // namespace kvt
