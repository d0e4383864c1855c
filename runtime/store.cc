// The keyed record store over SQLite (see store.h for the contracts).
//
// Design notes:
//  1. Each open file has its own connection (its "own channel"). A Transaction over
//     several files uses one more connection on which exactly those files are
//     attached; while it is active their operations go through that connection, so
//     that BEGIN IMMEDIATE locks all of them and one commit (a super-journal across
//     rollback journals) writes all of them or none.
//  2. Every write runs inside BEGIN IMMEDIATE; reads never upgrade to writes. With
//     writers waiting only at BEGIN and commits waiting only for readers, no two
//     stations can deadlock; the busy handler sleeps a short random time and gives
//     up after the busy timeout (error 56).
//  3. Keys with duplicates end their index with `p`, a virtual copy of the record
//     pointer, so that a keyset step seeks into a run of duplicates instead of
//     scanning it. Unique keys need no tie-breaker.
//  4. Rows are decoded into a scratch record and checked against the layout before
//     they reach the program's buffer: a malformed row leaves the buffer untouched.
#include "runtime/store.h"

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
#include <random>
#include <set>
#include <thread>

#include "runtime/owner_key.h"

namespace kvt {

namespace {

int gBusyTimeoutMs = 10000;
std::uint64_t gWriteTxns = 0;  // numbers the write transactions of the process
const char kFormat[] = "kvt-store 1";
const char kDefaultOwnerPassword[] = "PLOVIKR";

struct BusyState {
  std::chrono::steady_clock::time_point start;
  std::minstd_rand rng{static_cast<unsigned>(getpid()) ^
                       static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())};
};

int busyHandler(void* arg, int count) {
  auto* b = static_cast<BusyState*>(arg);
  auto now = std::chrono::steady_clock::now();
  if (count == 0) b->start = now;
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
  for (const FieldDesc& f : l.fields) t += ", " + quoted(f.name) + (f.isText() ? " TEXT NOT NULL" : " INTEGER NOT NULL");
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
enum class Op : int { First, Last, NextGt, NextGe, PrevLt, PrevLe, CountLt, GetEq, ByPtr, Insert, Update, Delete, Count, CountUpTo, kCount };
}  // namespace


// Transaction control, prepared once per connection: each hold, write and read
// scope runs two of these, and parsing them every time would cost more than a read.
enum class Txn { Begin, BeginImmediate, Commit, Rollback };

struct RecordFile::Channel {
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
    if (!s && sqlite3_prepare_v3(db, kSql[static_cast<int>(t)], -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
      return sqlite3_errcode(db);
    int rc = sqlite3_step(s);
    sqlite3_reset(s);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
  }
  ~Channel() {
    for (sqlite3_stmt* s : txn) sqlite3_finalize(s);
    for (sqlite3_stmt* s : stmts) sqlite3_finalize(s);
    for (auto& [fields, s] : updates) sqlite3_finalize(s);
    if (ownsDb) sqlite3_close_v2(db);
  }
};

struct RecordFile::Cursor {
  enum Where { Start, End, After, Before };
  int order = -1;
  Where where = Start;
  std::vector<char> rec;  // key values of the boundary record
  std::int64_t ptr = 0;
};

struct Transaction::Group {
  sqlite3* db = nullptr;
  BusyState busy;
  std::vector<RecordFile*> members;  // in the transaction's order
  std::vector<std::unique_ptr<RecordFile::Channel>> channels;  // parallel to members
  Transaction* active = nullptr;
  ~Group() {
    channels.clear();
    if (db) sqlite3_close_v2(db);
  }
};

namespace {
// Never destroyed: files that are program-wide objects close after every other
// static of this file is gone, and their close still looks here.
std::vector<std::unique_ptr<Transaction::Group>>& gGroups = *new std::vector<std::unique_ptr<Transaction::Group>>;
}  // namespace

RecordFile::RecordFile(const Layout& layout, void* buffer)
    : layout_(layout), buffer_(buffer), cursor_(std::make_unique<Cursor>()), scratch_(layout.structSize) {
  cursor_->rec.resize(layout.structSize);
}

RecordFile::~RecordFile() { close(); }

void RecordFile::checkKeyOf(const Layout* l) const {
  if (l != &layout_) {
    std::fprintf(stderr, "a key of %s used on %s\n", l->fileName.c_str(), layout_.fileName.c_str());
    std::abort();
  }
}

Status RecordFile::done(Status s) {
  setLastError(s);
  return s;
}

Status RecordFile::fail(int code, const std::string& text) {
  return done(Status(code, std::string(errorName(code)) + ": " + layout_.fileName + (text.empty() ? "" : " (" + text + ")")));
}

Status RecordFile::sqlFail(int rc, const char* what) {
  sqlite3* db = active_ ? active_->db : nullptr;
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
    case SQLITE_CORRUPT:
      return fail(kBadFile, "not a data file of this system: " + msg);
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
    case SQLITE_AUTH:
      return fail(kAccessDenied, detail);
    default:
      return fail(kIoError, detail);
  }
}

static sqlite3_stmt* prepareOn(RecordFile::Channel& ch, const std::string& sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v3(ch.db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) return nullptr;
  return s;
}

namespace {

std::string selectList(const Layout& l) {
  std::string s = "ptr";
  for (const FieldDesc& f : l.fields) s += "," + quoted(f.name);
  if (l.memo) s += "," + quoted(l.memo->name);
  return s;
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
    case Op::CountLt: return countBefore(l, t, order);
    case Op::GetEq: {
      std::string w;
      const KeyDesc& k = l.keys[static_cast<std::size_t>(order)];
      for (std::size_t i = 0; i < k.fields.size(); ++i) w += (i ? " AND " : "") + cols[i] + "=?" + std::to_string(i + 1);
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
int bindOrder(sqlite3_stmt* s, const Layout& l, int order, const void* rec, std::int64_t ptr) {
  if (order < 0) {
    sqlite3_bind_int64(s, 1, ptr);
    return 1;
  }
  const KeyDesc& k = l.keys[static_cast<std::size_t>(order)];
  int at = 1;
  for (int fi : k.fields) bindField(s, at++, l.fields[static_cast<std::size_t>(fi)], rec);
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

// Decodes the current row into dst; on a malformed row returns the field at fault.
bool decodeRow(sqlite3_stmt* s, const Layout& l, void* dst, std::int64_t* ptr, std::string* fault) {
  *ptr = sqlite3_column_int64(s, 0);
  int col = 1;
  for (const FieldDesc& f : l.fields) {
    int type = sqlite3_column_type(s, col);
    if (f.isText()) {
      const unsigned char* t = sqlite3_column_text(s, col);
      int n = sqlite3_column_bytes(s, col);
      if (type != SQLITE_TEXT || n != f.width) {
        *fault = f.name + " is not a text of " + std::to_string(f.width) + " characters";
        return false;
      }
      f.setText(dst, {reinterpret_cast<const char*>(t), static_cast<std::size_t>(n)});
    } else if (type != SQLITE_INTEGER || !f.setInt(dst, sqlite3_column_int64(s, col))) {
      *fault = f.name + " holds a value out of its range";
      return false;
    }
    ++col;
  }
  if (l.memo) {
    const unsigned char* t = sqlite3_column_text(s, col);
    int n = sqlite3_column_bytes(s, col);
    if (sqlite3_column_type(s, col) != SQLITE_TEXT || n != l.memo->length) {
      *fault = l.memo->name + " is not a text of " + std::to_string(l.memo->length) + " characters";
      return false;
    }
    l.memo->setText(dst, {reinterpret_cast<const char*>(t), static_cast<std::size_t>(n)});
  }
  if (*ptr < 1 || *ptr > INT32_MAX) {
    *fault = "record pointer " + std::to_string(*ptr) + " out of range";
    return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------
// Opening, creating, closing.

Status RecordFile::configure(sqlite3* db, const char* schema) {
  std::string q = quoted(schema);
  int rc = execSql(db, "PRAGMA " + q + ".journal_mode=TRUNCATE");
  if (rc == SQLITE_OK) rc = execSql(db, "PRAGMA " + q + ".synchronous=FULL");
  // A batch of writes (a billing run) touches pages all over the key indexes; a
  // cache too small for them spills in the middle of the transaction, and every
  // spill costs a sync of the journal. The cache only grows as far as it is used.
  if (rc == SQLITE_OK) rc = execSql(db, "PRAGMA " + q + ".cache_size=-32768");
  if (rc != SQLITE_OK) return sqlFail(rc, "configure");
  return Status::OK();
}

static Status openConnection(const std::string& path, sqlite3** db, BusyState* busy) {
  int rc = sqlite3_open_v2(path.c_str(), db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) return Status(rc, *db ? sqlite3_errmsg(*db) : sqlite3_errstr(rc));
  sqlite3_extended_result_codes(*db, 1);
  sqlite3_busy_handler(*db, busyHandler, busy);
  execSql(*db, "PRAGMA trusted_schema=OFF");
  return Status::OK();
}

Status RecordFile::open() { return openFile(store::ownerPassword(), true); }

Status RecordFile::open(std::string_view password) { return openFile(password, true); }

Status RecordFile::openFile(std::string_view password, bool withPassword) {
  if (isOpen()) return done(Status::OK());
  if (layout_.byteFile) return fail(kBadFile, "a byte file, not a record file");
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return fail(kIoError, std::strerror(errno));
  path_ = std::string(cwd) + "/" + layout_.fileName;
  struct stat st;
  if (stat(path_.c_str(), &st) != 0) {
    if (errno == ENOENT) return fail(kFileNotFound, "");
    return fail(kAccessDenied, std::strerror(errno));
  }
  if (!S_ISREG(st.st_mode)) return fail(kBadFile, "not a regular file");
  if (access(path_.c_str(), R_OK | W_OK) != 0) return fail(kAccessDenied, std::strerror(errno));

  own_ = std::make_unique<Channel>();
  own_->ownsDb = true;
  own_->schema = "main";
  own_->stmts.assign(static_cast<std::size_t>(Op::kCount) * (layout_.keys.size() + 1), nullptr);
  Status s = openConnection(path_, &own_->db, &own_->busy);
  if (!s) {
    own_.reset();
    return fail(kAccessDenied, s.text());
  }
  active_ = own_.get();

  s = checkSchema();
  if (s && withPassword && layout_.ownerPassword) s = checkPassword(password);
  if (s) s = configure(own_->db, "main");
  if (!s) {
    close();
    return done(s);
  }
  cursor_->where = Cursor::Start;
  cursor_->order = -1;
  current_ = 0;
  return done(Status::OK());
}

Status RecordFile::checkSchema() {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(own_->db, "SELECT type, name, sql FROM sqlite_schema WHERE sql IS NOT NULL", -1, &st, nullptr);
  if (rc != SQLITE_OK) return sqlFail(rc, "read schema");
  std::set<std::string> found;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    if (name == "sqlite_sequence") continue;
    found.insert(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)));
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) return sqlFail(rc, "read schema");
  std::vector<std::string> want = schemaStatements(layout_);
  for (const std::string& w : want) {
    if (!found.count(w))
      return fail(kLayoutMismatch, "its table does not match the record layout: " + indexName(w) + " missing or different");
    found.erase(w);
  }
  if (!found.empty())
    return fail(kLayoutMismatch, "its table does not match the record layout: unexpected " + indexName(*found.begin()));
  // The format mark.
  rc = sqlite3_prepare_v2(own_->db, "SELECT value FROM \"kvt_meta\" WHERE name='format'", -1, &st, nullptr);
  if (rc != SQLITE_OK) return sqlFail(rc, "read format");
  bool ok = sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) == SQLITE_TEXT &&
            std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), kFormat) == 0;
  sqlite3_finalize(st);
  if (!ok) return fail(kLayoutMismatch, "not marked as a data file of this system");
  return Status::OK();
}

namespace {

bool readMetaBlob(sqlite3* db, const char* name, std::vector<std::uint8_t>* out) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT value FROM \"kvt_meta\" WHERE name=?1", -1, &st, nullptr) != SQLITE_OK) return false;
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

Status RecordFile::checkPassword(std::string_view password) {
  std::vector<std::uint8_t> salt, key, iter;
  if (!readMetaBlob(own_->db, "owner_salt", &salt) || !readMetaBlob(own_->db, "owner_key", &key) ||
      !readMetaBlob(own_->db, "owner_iterations", &iter) || iter.size() != sizeof(std::int64_t))
    return fail(kLayoutMismatch, "it carries no owner password");
  std::int64_t n;
  std::memcpy(&n, iter.data(), sizeof n);
  if (n < 1 || n > 10000000) return fail(kLayoutMismatch, "its owner password record is damaged");
  auto derived = pbkdf2Sha256(password, salt.data(), salt.size(), static_cast<int>(n));
  if (!constantTimeEqual(key, derived)) return fail(kBadPassword, "the owner password does not open it");
  return Status::OK();
}

Status RecordFile::create() {
  if (isOpen()) return fail(kFileExists, "it is open");
  if (layout_.byteFile) return fail(kBadFile, "a byte file, not a record file");
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return fail(kIoError, std::strerror(errno));
  const std::string path = std::string(cwd) + "/" + layout_.fileName;
  int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0660);
  if (fd < 0) {
    if (errno == EEXIST) return fail(kFileExists, "");
    return fail(kAccessDenied, std::strerror(errno));
  }
  fchmod(fd, 0660);  // owner and group, whatever the umask
  ::close(fd);

  sqlite3* db = nullptr;
  BusyState busy;
  Status s = openConnection(path, &db, &busy);
  auto abandon = [&](const std::string& why) {
    if (db) sqlite3_close_v2(db);
    unlink(path.c_str());
    return fail(kIoError, why);
  };
  if (!s) return abandon(s.text());
  if (execSql(db, "PRAGMA journal_mode=TRUNCATE") != SQLITE_OK || execSql(db, "PRAGMA synchronous=FULL") != SQLITE_OK ||
      execSql(db, "BEGIN IMMEDIATE") != SQLITE_OK)
    return abandon(sqlite3_errmsg(db));
  for (const std::string& sql : schemaStatements(layout_))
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
  bool ok = putMeta("format", nullptr, 0, kFormat, 0) && putMeta("file", nullptr, 0, layout_.fileName.c_str(), 0);
  if (ok && layout_.ownerPassword) {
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

Status RecordFile::openOrCreate() {
  Status s = open();
  if (s.code() == kFileNotFound) s = create();
  return s;
}

bool RecordFile::isOpen() const { return own_ != nullptr; }

void RecordFile::close() {
  if (!own_) return;
  // Transactions this file takes part in end here; their connections go.
  for (auto it = gGroups.begin(); it != gGroups.end();) {
    auto& g = *it;
    if (std::find(g->members.begin(), g->members.end(), this) != g->members.end()) {
      if (g->active) g->active->rollback();
      it = gGroups.erase(it);
    } else {
      ++it;
    }
  }
  if (held_) own_->run(Txn::Rollback);
  endWrites();
  own_.reset();
  active_ = nullptr;
  held_ = false;
  inTxn_ = false;
  readScopes_ = 0;
  group_ = nullptr;
  current_ = 0;
  cursor_->where = Cursor::Start;
}

// ---------------------------------------------------------------------------------
// Reads.

namespace {

sqlite3_stmt* statement(RecordFile::Channel& ch, const Layout& l, Op op, int order) {
  std::size_t slot = static_cast<std::size_t>(op) * (l.keys.size() + 1) + static_cast<std::size_t>(order + 1);
  if (!ch.stmts[slot]) ch.stmts[slot] = prepareOn(ch, statementSql(l, ch.schema, op, order));
  return ch.stmts[slot];
}

}  // namespace

#define KVT_STMT(op, order) statement(*active_, layout_, (op), (order))

std::int64_t RecordFile::records() {
  if (!isOpen()) return fail(kNotOpen, ""), -1;
  sqlite3_stmt* s = KVT_STMT(Op::Count, -1);
  if (!s) return sqlFail(sqlite3_errcode(active_->db), "count"), -1;
  StmtReset r{s};
  int rc = sqlite3_step(s);
  if (rc != SQLITE_ROW) return sqlFail(rc, "count"), -1;
  done(Status::OK());
  return sqlite3_column_int64(s, 0);
}

std::int64_t RecordFile::records(std::int64_t atMost) {
  if (!isOpen()) return fail(kNotOpen, ""), -1;
  sqlite3_stmt* s = KVT_STMT(Op::CountUpTo, -1);
  if (!s) return sqlFail(sqlite3_errcode(active_->db), "count"), -1;
  StmtReset r{s};
  sqlite3_bind_int64(s, 1, atMost);
  int rc = sqlite3_step(s);
  if (rc != SQLITE_ROW) return sqlFail(rc, "count"), -1;
  done(Status::OK());
  return sqlite3_column_int64(s, 0);
}

void RecordFile::clear() { layout_.clear(buffer_); }

// Steps a bound one-row query and decodes the row into the scratch record; the
// statement is reset. notFound is the error when there is no row.
Status RecordFile::readRow(sqlite3_stmt* s, int notFound, std::int64_t* ptr) {
  StmtReset r{s};
  int rc = sqlite3_step(s);
  if (rc == SQLITE_DONE) return fail(notFound, notFound == kEndOfFile ? "no more records" : "");
  if (rc != SQLITE_ROW) return sqlFail(rc, "read");
  std::string fault;
  if (!decodeRow(s, layout_, scratch_.data(), ptr, &fault))
    return fail(kBadFile, "record " + std::to_string(*ptr) + ": " + fault);
  return Status::OK();
}

// The record of a pointer into the scratch record, nothing else changed.
Status RecordFile::readPointer(RecPtr pointer, std::int64_t* ptr) {
  sqlite3_stmt* s = KVT_STMT(Op::ByPtr, -1);
  if (!s) return sqlFail(sqlite3_errcode(active_->db), "read");
  sqlite3_bind_int64(s, 1, pointer);
  return readRow(s, kRecordNotFound, ptr);
}

// The scratch record becomes the buffer and the current record.
Status RecordFile::takeRow(std::int64_t ptr) {
  std::memcpy(buffer_, scratch_.data(), layout_.structSize);
  current_ = static_cast<RecPtr>(ptr);
  if (writeTxn_) {
    image_ = scratch_;
    imageTxn_ = writeTxn_;
    imagePtr_ = current_;
  }
  return done(Status::OK());
}

Status RecordFile::getByKey(int key) {
  if (!isOpen()) return fail(kNotOpen, "");
  sqlite3_stmt* s = KVT_STMT(Op::GetEq, key);
  if (!s) return sqlFail(sqlite3_errcode(active_->db), "read");
  const KeyDesc& k = layout_.keys[static_cast<std::size_t>(key)];
  int at = 1;
  for (int fi : k.fields) bindField(s, at++, layout_.fields[static_cast<std::size_t>(fi)], buffer_);
  std::int64_t ptr;
  Status st = readRow(s, kRecordNotFound, &ptr);
  return st ? takeRow(ptr) : st;
}

Status RecordFile::getByPointer(RecPtr pointer) {
  if (!isOpen()) return fail(kNotOpen, "");
  std::int64_t ptr;
  Status st = readPointer(pointer, &ptr);
  return st ? takeRow(ptr) : st;
}

void RecordFile::set(int key) {
  cursor_->order = key;
  cursor_->where = Cursor::Start;
}

void RecordFile::setValue(int key) {
  cursor_->order = key;
  cursor_->where = Cursor::Before;
  std::memcpy(cursor_->rec.data(), buffer_, layout_.structSize);
  cursor_->ptr = INT64_MIN;
}

void RecordFile::setEnd(int key) {
  cursor_->order = key;
  cursor_->where = Cursor::End;
}

void RecordFile::setPhysical() { set(-1); }

Status RecordFile::setRecord(int key, RecPtr pointer) {
  if (!isOpen()) return fail(kNotOpen, "");
  std::int64_t ptr;
  Status st = readPointer(pointer, &ptr);
  if (!st) return st;
  std::memcpy(cursor_->rec.data(), scratch_.data(), layout_.structSize);
  cursor_->order = key;
  cursor_->where = Cursor::Before;
  cursor_->ptr = ptr;
  return done(Status::OK());
}

Status RecordFile::setPhysical(RecPtr pointer) { return setRecord(-1, pointer); }

// The statement of one keyset step from the cursor, bound, with `offset` records
// passed over; nullptr when the cursor stands at that end of the order.
sqlite3_stmt* RecordFile::stepStatement(bool forward, int offset) {
  const Cursor& c = *cursor_;
  Op op;
  if (forward) {
    if (c.where == Cursor::End) return nullptr;
    op = c.where == Cursor::Start ? Op::First : c.where == Cursor::After ? Op::NextGt : Op::NextGe;
  } else {
    if (c.where == Cursor::Start) return nullptr;
    op = c.where == Cursor::End ? Op::Last : c.where == Cursor::After ? Op::PrevLe : Op::PrevLt;
  }
  sqlite3_stmt* s = KVT_STMT(op, c.order);
  if (!s) return nullptr;
  int n = op == Op::First || op == Op::Last ? 0 : bindOrder(s, layout_, c.order, c.rec.data(), c.ptr);
  sqlite3_bind_int(s, n + 1, offset);
  return s;
}

// One keyset step from the cursor: `count` records forward or back. With `read`
// the record reached goes to the buffer and becomes current; otherwise (skip) only
// the cursor moves. Without a record there the cursor stays for a read, and goes to
// the end (or start) for a skip.
Status RecordFile::move(bool forward, int count, bool read) {
  if (!isOpen()) return fail(kNotOpen, "");
  Cursor& c = *cursor_;
  sqlite3_stmt* s = stepStatement(forward, count - 1);
  if (!s) {
    if (!(forward ? c.where == Cursor::End : c.where == Cursor::Start))
      return sqlFail(sqlite3_errcode(active_->db), "read");
    return fail(kEndOfFile, forward ? "end of file" : "beginning of file");
  }
  std::int64_t ptr = 0;
  Status st = readRow(s, kEndOfFile, &ptr);
  if (st.code() == kEndOfFile && !read) c.where = forward ? Cursor::End : Cursor::Start;
  if (!st) return st;
  std::memcpy(c.rec.data(), scratch_.data(), layout_.structSize);
  c.ptr = ptr;
  c.where = forward ? Cursor::After : Cursor::Before;
  return read ? takeRow(ptr) : done(Status::OK());
}

Status RecordFile::next() { return move(true, 1, true); }
Status RecordFile::previous() { return move(false, 1, true); }

Status RecordFile::skip(int n) {
  if (n == 0) return done(Status::OK());
  return move(n > 0, n > 0 ? n : -n, false);
}

// Whether a record follows (or precedes) the cursor; an error reads as none.
bool RecordFile::probe(bool forward) {
  if (!isOpen()) return false;
  sqlite3_stmt* s = stepStatement(forward, 0);
  if (!s) return false;
  StmtReset r{s};
  return sqlite3_step(s) == SQLITE_ROW;
}

bool RecordFile::eof() { return !probe(true); }
bool RecordFile::bof() { return !probe(false); }

Status RecordFile::position(int key, std::int64_t* pos) {
  if (!isOpen()) return fail(kNotOpen, "");
  if (current_ == 0) return fail(kNoRecord, "");
  std::int64_t ptr;
  Status st = readPointer(current_, &ptr);
  if (!st) return st;
  sqlite3_stmt* c = KVT_STMT(Op::CountLt, key);
  if (!c) return sqlFail(sqlite3_errcode(active_->db), "count");
  bindOrder(c, layout_, key, scratch_.data(), ptr);
  StmtReset r{c};
  int rc = sqlite3_step(c);
  if (rc != SQLITE_ROW) return sqlFail(rc, "count");
  *pos = sqlite3_column_int64(c, 0) + 1;
  return done(Status::OK());
}

Status RecordFile::getPosition(int key, std::int64_t pos) {
  if (!isOpen()) return fail(kNotOpen, "");
  if (pos < 1 || pos > INT32_MAX) return fail(kRecordNotFound, "");
  sqlite3_stmt* s = KVT_STMT(Op::First, key);
  if (!s) return sqlFail(sqlite3_errcode(active_->db), "read");
  sqlite3_bind_int64(s, 1, pos - 1);
  std::int64_t ptr;
  Status st = readRow(s, kRecordNotFound, &ptr);
  return st ? takeRow(ptr) : st;
}

// ---------------------------------------------------------------------------------
// Holds and writes.

Status RecordFile::begin(bool immediate) {
  if (readScopes_ > 0) return fail(kIoError, "a hold or write inside a read scope of the same file");
  int rc = own_->run(immediate ? Txn::BeginImmediate : Txn::Begin);
  if (rc != SQLITE_OK) return sqlFail(rc, "begin");
  inTxn_ = true;
  return Status::OK();
}

Status RecordFile::commit() {
  int rc = own_->run(Txn::Commit);
  if (rc != SQLITE_OK) {
    Status s = sqlFail(rc, "commit");
    rollback();
    return s;
  }
  inTxn_ = false;
  return Status::OK();
}

void RecordFile::rollback() {
  if (sqlite3_get_autocommit(own_->db) == 0) own_->run(Txn::Rollback);
  inTxn_ = false;
}

Status RecordFile::hold() {
  if (!isOpen()) return fail(kNotOpen, "");
  if (group_ || held_) return done(Status::OK());
  Status s = begin(true);
  if (!s) return done(s);
  held_ = true;
  writeTxn_ = ++gWriteTxns;
  return done(Status::OK());
}

void RecordFile::release() {
  if (!isOpen() || group_ || !held_) return;
  rollback();
  held_ = false;
  endWrites();
}

// The UPDATE of the fields that differ from the record as it stands in the file,
// bound but for the pointer (bound: the parameters bound), or nullptr when the
// image is not of this write transaction and record: then every field is written.
sqlite3_stmt* RecordFile::changedUpdate(int* bound) {
  if (!writeTxn_ || imageTxn_ != writeTxn_ || imagePtr_ != current_) return nullptr;
  const std::size_t n = layout_.fields.size();
  std::vector<bool> changed(n + (layout_.memo ? 1 : 0));
  for (std::size_t i = 0; i < n; ++i) {
    const FieldDesc& f = layout_.fields[i];
    changed[i] = f.isText() ? f.getText(buffer_) != f.getText(image_.data()) : f.getInt(buffer_) != f.getInt(image_.data());
  }
  if (layout_.memo) changed[n] = layout_.memo->getText(buffer_) != layout_.memo->getText(image_.data());
  sqlite3_stmt*& s = active_->updates[changed];
  if (!s) {
    std::string sets;
    int at = 1;
    for (std::size_t i = 0; i < changed.size(); ++i) {
      if (!changed[i]) continue;
      sets += (at > 1 ? "," : "") + quoted(i < n ? layout_.fields[i].name : layout_.memo->name) + "=?" +
              std::to_string(at);
      ++at;
    }
    // Nothing changed: the statement still finds the record (and counts it).
    if (sets.empty()) sets = "ptr=ptr";
    s = prepareOn(*active_, "UPDATE " + quoted(active_->schema) + ".\"rec\" SET " + sets + " WHERE ptr=?" +
                                std::to_string(at));
    if (!s) return nullptr;
  }
  int at = 1;
  for (std::size_t i = 0; i < n; ++i)
    if (changed[i]) bindField(s, at++, layout_.fields[i], buffer_);
  if (layout_.memo && changed[n]) {
    std::string_view m = layout_.memo->getText(buffer_);
    sqlite3_bind_text(s, at++, m.data(), static_cast<int>(m.size()), SQLITE_STATIC);
  }
  *bound = at - 1;
  return s;
}

Status RecordFile::runWrite(int opNo) {  // an Op
  if (!isOpen()) return fail(kNotOpen, "");
  Op op = static_cast<Op>(opNo);
  if (op != Op::Insert && current_ == 0) return fail(kNoRecord, "");
  const bool own = !group_;
  const bool implicit = own && !held_;
  if (implicit) {
    Status s = begin(true);
    if (!s) return done(s);
  }
  Status result;
  int bound = 0;
  sqlite3_stmt* s = op == Op::Update ? changedUpdate(&bound) : nullptr;
  if (s) {
    sqlite3_bind_int64(s, bound + 1, current_);
  } else if ((s = KVT_STMT(op, -1))) {
    if (op == Op::Delete) {
      sqlite3_bind_int64(s, 1, current_);
    } else {
      bindRecord(s, layout_, buffer_);
      if (op == Op::Update)
        sqlite3_bind_int64(s, static_cast<int>(layout_.fields.size() + (layout_.memo ? 1 : 0) + 1), current_);
    }
  }
  if (!s) {
    result = sqlFail(sqlite3_errcode(active_->db), "write");
  } else {
    StmtReset r{s};
    int rc = sqlite3_step(s);
    if (rc != SQLITE_DONE) {
      result = sqlFail(rc, "write");
    } else if (op == Op::Insert) {
      std::int64_t p = sqlite3_last_insert_rowid(active_->db);
      if (p > INT32_MAX) result = fail(kIoError, "record pointers exhausted");
      else current_ = static_cast<RecPtr>(p);
    } else if (sqlite3_changes(active_->db) == 0) {
      result = fail(kRecordNotFound, "");
    }
  }
  // The record now stands in the file as the buffer holds it (for the next put of
  // the same transaction).
  if (result && op != Op::Delete && writeTxn_) {
    image_.assign(static_cast<const char*>(buffer_), static_cast<const char*>(buffer_) + layout_.structSize);
    imageTxn_ = writeTxn_;
    imagePtr_ = current_;
  }
  if (own) {
    if (result) result = commit();
    else rollback();
    held_ = false;
    endWrites();
  }
  if (result && op == Op::Delete) current_ = 0;
  return done(result);
}

Status RecordFile::add() { return runWrite(static_cast<int>(Op::Insert)); }
Status RecordFile::put() { return runWrite(static_cast<int>(Op::Update)); }
Status RecordFile::del() { return runWrite(static_cast<int>(Op::Delete)); }

RecordFile::ReadScope::ReadScope(RecordFile& f) : file_(&f), began_(false) {
  if (f.isOpen() && !f.group_ && !f.inTxn_ && f.readScopes_ == 0) began_ = static_cast<bool>(f.begin(false));
  ++f.readScopes_;
}

RecordFile::ReadScope::~ReadScope() {
  --file_->readScopes_;
  if (began_ && file_->isOpen()) file_->commit();
}

// ---------------------------------------------------------------------------------
// Transactions over several files.

Transaction::Transaction(std::initializer_list<RecordFile*> files) : files_(files) {
  // Every process locks the files of a transaction in one order, by file name:
  // in the order of the objects in memory, two programs could each hold a file
  // that the other waits for, until the busy timeout.
  std::sort(files_.begin(), files_.end(),
            [](RecordFile* a, RecordFile* b) { return a->name() != b->name() ? a->name() < b->name() : a < b; });
  files_.erase(std::unique(files_.begin(), files_.end()), files_.end());
}

Transaction::~Transaction() {
  if (active_) rollback();
}

Status Transaction::begin() {
  auto failWith = [](const Status& s) {
    setLastError(s);
    return s;
  };
  if (active_) return failWith(Status(kIoError, "a transaction begun twice"));
  for (RecordFile* f : files_) {
    if (!f->isOpen()) return failWith(Status(kNotOpen, std::string(errorName(kNotOpen)) + ": " + f->name()));
    if (f->group_ || f->held_ || f->inTxn_ || f->readScopes_ > 0)
      return failWith(Status(kIoError, "File System Error: " + f->name() + " is already held"));
  }
  // The connection with exactly these files attached, made on first use.
  group_ = nullptr;
  for (auto& g : gGroups)
    if (g->members == files_) group_ = g.get();
  if (!group_) {
    auto g = std::make_unique<Group>();
    g->members = files_;
    Status s = openConnection(files_[0]->path_, &g->db, &g->busy);
    for (std::size_t i = 0; s && i < files_.size(); ++i) {
      std::string schema = i == 0 ? "main" : "f" + std::to_string(i);
      if (i > 0) {
        sqlite3_stmt* st = nullptr;
        std::string sql = "ATTACH DATABASE ?1 AS " + quoted(schema);
        if (sqlite3_prepare_v2(g->db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
          sqlite3_bind_text(st, 1, files_[i]->path_.c_str(), -1, SQLITE_TRANSIENT);
          if (sqlite3_step(st) != SQLITE_DONE) s = Status(kIoError, sqlite3_errmsg(g->db));
          sqlite3_finalize(st);
        } else {
          s = Status(kIoError, sqlite3_errmsg(g->db));
        }
      }
      if (s) s = files_[i]->configure(g->db, schema.c_str());
      auto ch = std::make_unique<RecordFile::Channel>();
      ch->db = g->db;
      ch->schema = schema;
      ch->stmts.assign(static_cast<std::size_t>(Op::kCount) * (files_[i]->layout_.keys.size() + 1), nullptr);
      g->channels.push_back(std::move(ch));
    }
    if (!s) return failWith(Status(kIoError, "File System Error: " + files_[0]->name() + " (" + s.text() + ")"));
    group_ = g.get();
    gGroups.push_back(std::move(g));
  }
  int rc = group_->channels[0]->run(Txn::BeginImmediate);
  if (rc != SQLITE_OK) {
    RecordFile* f = files_[0];
    f->active_ = group_->channels[0].get();
    Status s = f->sqlFail(rc, "begin");
    f->active_ = f->own_.get();
    return s;
  }
  const std::uint64_t txn = ++gWriteTxns;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    files_[i]->group_ = this;
    files_[i]->active_ = group_->channels[i].get();
    files_[i]->writeTxn_ = txn;
  }
  group_->active = this;
  active_ = true;
  setLastError(Status::OK());
  return Status::OK();
}

void Transaction::detach() {
  for (RecordFile* f : files_) {
    f->group_ = nullptr;
    f->active_ = f->own_.get();
    f->endWrites();
  }
  if (group_) group_->active = nullptr;
  active_ = false;
}

Status Transaction::commit() {
  if (!active_) {
    Status s(kIoError, "File System Error: commit without a transaction");
    setLastError(s);
    return s;
  }
  int rc = group_->channels[0]->run(Txn::Commit);
  if (rc != SQLITE_OK) {
    Status s = files_[0]->sqlFail(rc, "commit");
    rollback();
    return s;
  }
  detach();
  setLastError(Status::OK());
  return Status::OK();
}

void Transaction::rollback() {
  if (!active_) return;
  if (sqlite3_get_autocommit(group_->db) == 0) group_->channels[0]->run(Txn::Rollback);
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
