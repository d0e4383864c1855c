// Opening, creating and closing a record file of the SQLite backend: the checks
// of the file itself (no symbolic link, a regular file we may use), the schema
// check against the layout, the owner password of a protected file, and the
// making of a new file with its schema and format mark.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <set>

#include "runtime/base/own_file.h"
#include "runtime/store/owner_key.h"
#include "runtime/store/sqlite/schema.h"
#include "runtime/store/sqlite/sqlite_file.h"

namespace kvt::sqlite {

namespace {

// The name in a CREATE statement: "CREATE [UNIQUE ]INDEX "name" ON ..." or
// "CREATE TABLE "name"(...".
std::string createdName(const std::string& sql) {
  // With no opening quote, b takes npos from a, as a + 1 would wrap round to 0. Text without a
  // quoted name comes back whole, so the message still shows something. For CREATE TABLE "a"( the
  // quotes are at 13 and 15, and substr(14, 1) gives a.
  std::size_t a = sql.find('"');
  std::size_t b = a == std::string::npos ? a : sql.find('"', a + 1);
  return a == std::string::npos || b == std::string::npos ? sql : sql.substr(a + 1, b - a - 1);
}

const std::string& metaTable() {
  static const std::string t = quoted(kMetaTableName);
  return t;
}

// Gives the value as bytes, whichever way create() stored it. False when there is no such row or
// the value is neither blob nor integer; out is then left as it was.
bool readMetaBlob(sqlite3* db, const char* name, std::vector<std::uint8_t>* out) {
  sqlite3_stmt* st = nullptr;
  const std::string sql = "SELECT value FROM " + metaTable() + " WHERE name=?1";
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return false;
  sqlite3_bind_text(st, 1, name, -1, SQLITE_STATIC);
  bool ok = sqlite3_step(st) == SQLITE_ROW;
  if (ok) {
    if (sqlite3_column_type(st, 0) == SQLITE_BLOB) {
      const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(st, 0));
      // Copied here because the blob's memory belongs to the statement and goes with
      // sqlite3_finalize().
      out->assign(p, p + sqlite3_column_bytes(st, 0));
    } else if (sqlite3_column_type(st, 0) == SQLITE_INTEGER) {
      // An integer becomes its 8 bytes in the machine's own order; checkPassword() copies them
      // back into an int64 the same way, so the order does not matter.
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

// Goes from the name on disk to the connection, then schema, password and settings. The password
// check reads the meta table, so it comes after the schema check. A failure leaves own_ null, and
// close() then has nothing to do.
Status SqliteFile::open(std::string_view password, bool withPassword, bool readOnly) {
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return fail(kIoError, std::strerror(errno));
  path_ = std::string(cwd) + "/" + layout_.fileName;
  // The file itself: a symbolic link at its name is refused, never followed
  // (store.h invariant 7), also one that points nowhere (no file is created
  // where it points).
  struct stat st;
  if (lstat(path_.c_str(), &st) != 0) {
    if (errno == ENOENT) return fail(kFileNotFound, "");
    return fail(kAccessDenied, std::strerror(errno));
  }
  if (S_ISLNK(st.st_mode)) return fail(kBadFile, kSymlinkRefusal);
  if (!S_ISREG(st.st_mode)) return fail(kBadFile, "not a regular file");
  if (access(path_.c_str(), readOnly ? R_OK : R_OK | W_OK) != 0) return fail(kAccessDenied, std::strerror(errno));

  own_ = std::make_unique<Channel>();
  own_->ownsDb = true;
  own_->schema = "main";
  // One slot for each statement in each order; the extra one beyond the keys is for the order by
  // no key (a cursor's order below 0). Two keys give three slots per statement.
  own_->stmts.assign(static_cast<std::size_t>(Op::kCount) * (layout_.keys.size() + 1), nullptr);
  // SQLite keeps the address of busy for its handler. The Channel is on the heap and cannot be
  // copied, so the address holds as long as the connection.
  Status s = openConnection(path_, &own_->db, &own_->busy, readOnly);
  if (!s) {
    // Also closes the handle that a failed sqlite3_open_v2() can leave behind: ownsDb is already
    // set.
    own_.reset();
    return fail(kAccessDenied, s.text());
  }
  active_ = own_.get();
  readOnly_ = readOnly;

  s = checkSchema();
  if (s && withPassword && layout_.ownerPassword) s = checkPassword(password);
  // Only once the file is known to be ours: setting the journal mode can write to a file that was
  // in WAL mode.
  if (s) {
    if (int rc = configure(own_->db, "main"); rc != SQLITE_OK) s = sqlFail(rc, "configure");
  }
  if (!s) {
    own_.reset();
    active_ = nullptr;
    return s;
  }
  mark_ = std::make_unique<WaitMark>(path_);
  // A plain pointer: mark_ owns the mark and must outlive the connection that may announce it.
  own_->busy.marks = {mark_.get()};
  return Status::OK();
}

// Compares the CREATE statements as text, so even a difference in spacing counts as another
// layout.
Status SqliteFile::checkSchema() {
  sqlite3_stmt* st = nullptr;
  // Indexes that SQLite makes itself for a UNIQUE or PRIMARY KEY constraint have a null sql and
  // are left out.
  int rc =
      sqlite3_prepare_v2(own_->db, "SELECT type, name, sql FROM sqlite_schema WHERE sql IS NOT NULL", -1, &st, nullptr);
  if (rc != SQLITE_OK) return sqlFail(rc, "read schema");
  std::set<std::string> found;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    // SQLite's own table for AUTOINCREMENT, not one that a CREATE statement asks for.
    if (name == "sqlite_sequence") continue;
    found.insert(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)));
  }
  sqlite3_finalize(st);
  // The loop ends on an error as well as at the last row; only SQLITE_DONE says that the whole
  // schema was seen.
  if (rc != SQLITE_DONE) return sqlFail(rc, "read schema");
  std::vector<std::string> want = createStatements(layout_);
  for (const std::string& w : want) {
    if (!found.count(w))
      return fail(kLayoutMismatch,
                  "its table does not match the record layout: " + createdName(w) + " missing or different");
    // Struck off, so that what remains after the loop is extra: a trigger, a view or an index too
    // many.
    found.erase(w);
  }
  if (!found.empty())
    return fail(kLayoutMismatch,
                "its table does not match the record layout: unexpected " + createdName(*found.begin()));
  // The format mark.
  const std::string sql = "SELECT value FROM " + metaTable() + " WHERE name='format'";
  rc = sqlite3_prepare_v2(own_->db, sql.c_str(), -1, &st, nullptr);
  if (rc != SQLITE_OK) return sqlFail(rc, "read format");
  bool ok = sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) == SQLITE_TEXT &&
            std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), kFormat) == 0;
  sqlite3_finalize(st);
  if (!ok) return fail(kLayoutMismatch, "not marked as a data file of this system");
  return Status::OK();
}

Status SqliteFile::checkPassword(std::string_view password) {
  std::vector<std::uint8_t> salt, key, iter;
  if (!readMetaBlob(own_->db, "owner_salt", &salt) || !readMetaBlob(own_->db, "owner_key", &key) ||
      !readMetaBlob(own_->db, "owner_iterations", &iter) || iter.size() != sizeof(std::int64_t))
    return fail(kLayoutMismatch, "it carries no owner password");
  std::int64_t n;
  std::memcpy(&n, iter.data(), sizeof n);
  // Bounds the time the derivation takes, and keeps the cast to int below exact. 0 is refused,
  // 10000000 still taken.
  if (n < 1 || n > 10000000) return fail(kLayoutMismatch, "its owner password record is damaged");
  // Uses the count stored in the file, not kOwnerKeyIterations, so files made with another count
  // still open.
  auto derived = pbkdf2Sha256(password, salt.data(), salt.size(), static_cast<int>(n));
  if (!constantTimeEqual(key, derived)) return fail(kBadPassword, "the owner password does not open it");
  return Status::OK();
}

// Makes the file through a connection of its own and closes it again; own_ and path_ stay
// untouched, so open() must follow before use.
Status SqliteFile::create() {
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return fail(kIoError, std::strerror(errno));
  const std::string newPath = std::string(cwd) + "/" + layout_.fileName;
  // O_EXCL: a name taken, by a symbolic link too, is never created through.
  int fd = ::open(newPath.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0660);
  if (fd < 0) {
    // O_EXCL reports EEXIST for a symbolic link too, even one that points nowhere; the second look
    // picks the error.
    if (errno == EEXIST && isSymbolicLink(newPath)) return fail(kBadFile, kSymlinkRefusal);
    if (errno == EEXIST) return fail(kFileExists, "");
    return fail(kAccessDenied, std::strerror(errno));
  }
  // Owner and group, whatever the umask; should it fail, the file stays as the
  // umask left it, never wider than 0660.
  (void)fchmod(fd, 0660);
  ::close(fd);

  sqlite3* db = nullptr;
  BusyState busy;
  // The file is still empty, which SQLite takes as an empty database. It has to exist by now, as
  // openConnection() does not ask for creation.
  Status s = openConnection(newPath, &db, &busy);
  // Reached only after O_EXCL succeeded, so it unlinks no file that was there before. The message
  // is copied into why before the close frees it.
  auto abandon = [&](const std::string& why) {
    if (db) sqlite3_close_v2(db);
    unlink(newPath.c_str());
    return fail(kIoError, why);
  };
  if (!s) return abandon(s.text());
  // The settings come first, as SQLite does not change the journal mode inside a transaction.
  // Tables and meta rows then commit together: a process killed midway leaves a file that
  // checkSchema() refuses.
  if (execSql(db, "PRAGMA journal_mode=TRUNCATE") != SQLITE_OK || execSql(db, "PRAGMA synchronous=FULL") != SQLITE_OK ||
      execSql(db, "BEGIN IMMEDIATE") != SQLITE_OK)
    return abandon(sqlite3_errmsg(db));
  for (const std::string& sql : createStatements(layout_))
    if (execSql(db, sql) != SQLITE_OK) return abandon(sqlite3_errmsg(db));
  sqlite3_stmt* st = nullptr;
  const std::string insertMeta = "INSERT INTO " + metaTable() + "(name, value) VALUES(?1, ?2)";
  // Stores the blob if given, else the text, else num. SQLITE_STATIC is enough because the
  // statement is finalized before the caller's buffers go.
  auto putMeta = [&](const char* name, const void* blob, int n, const char* text, std::int64_t num) {
    if (sqlite3_prepare_v2(db, insertMeta.c_str(), -1, &st, nullptr) != SQLITE_OK) return false;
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
  return Status::OK();
}

// Does nothing on a file not open, so it may be called twice. The walk and the rollback need the
// connection and come before own_.reset().
void SqliteFile::close() {
  if (!own_) return;
  // The transaction connections this file is part of go.
  dropTransactionsOf(this);
  // A hold or a read scope ends without writing.
  stopReading(&readingLink_);
  reading_ = false;
  endWalk();
  // Autocommit is off only inside a transaction; without one, ROLLBACK would be an error.
  if (sqlite3_get_autocommit(own_->db) == 0) (void)own_->run(Txn::Rollback);  // closing: nothing to report to
  // Before mark_, since busy.marks points to it.
  own_.reset();
  mark_.reset();
  active_ = nullptr;
}

}  // namespace kvt::sqlite

namespace kvt::backend {

std::unique_ptr<File> newFile(const Layout& layout) { return std::make_unique<sqlite::SqliteFile>(layout); }

}  // namespace kvt::backend
