// What every benchmark program shares: a fatal error, a bare SQLite connection
// with prepared statements (the baseline the store is set beside, and the bulk
// loader of the data), the store's schema names in its SQL, running code inside
// a data folder, and the root folder of a program's data (temporary and removed
// at exit, or KVT_BENCH_DIR, kept).
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/store/sqlite/connection.h"
#include "runtime/store/sqlite/schema.h"

namespace kvt::bench {

// The page cache the store gives each file's connection
// (runtime/store/sqlite/connection.h, configure()): every bare connection set
// beside the store runs with the same.
inline constexpr int kStoreCacheKiB = sqlite::kCacheKiB;

// The plain programs' SQL names the store's table and columns as the store's
// schema does (runtime/store/sqlite/schema.h): schemaSql() puts them in for
// {rec} (the table), {ptr} (the record pointer) and {p} (its virtual copy that
// ends the index of a key with duplicates); col() is a field's column.
inline std::string schemaSql(std::string sql) {
  const std::pair<std::string_view, std::string> names[] = {{"{rec}", sqlite::table()},
                                                            {"{ptr}", sqlite::kPointerColumn},
                                                            {"{p}", sqlite::kDuplicatePointerColumn}};
  for (const auto &[mark, name] : names)
    for (std::size_t at = sql.find(mark); at != std::string::npos; at = sql.find(mark, at + name.size()))
      sql.replace(at, mark.size(), name);
  return sql;
}
inline std::string col(std::string_view field) { return sqlite::column(field); }

[[noreturn]] inline void failHard(const std::string &what) {
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what.c_str());
  std::exit(1);
}

// One connection, statements prepared once and finalized with it, every failure
// fatal. The journal settings are the caller's.
class Sql {
 public:
  explicit Sql(const std::string &path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
      failHard("cannot open " + path + ": " + sqlite3_errmsg(db_));
    sqlite3_extended_result_codes(db_, 1);
  }
  ~Sql() {
    for (sqlite3_stmt *s : stmts_) sqlite3_finalize(s);
    sqlite3_close_v2(db_);
  }
  Sql(const Sql &) = delete;
  Sql &operator=(const Sql &) = delete;

  sqlite3 *db() const { return db_; }
  void exec(const std::string &sql) {
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
      failHard(sql + ": " + sqlite3_errmsg(db_));
  }
  sqlite3_stmt *prepare(const std::string &sql) {
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
      failHard(sql + ": " + sqlite3_errmsg(db_));
    stmts_.push_back(s);
    return s;
  }
  // Steps a statement that returns no row (BEGIN, COMMIT, INSERT) and resets
  // it.
  void run(sqlite3_stmt *s) {
    int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) failHard(std::string(sqlite3_sql(s)) + ": " + sqlite3_errmsg(db_));
  }
  // Steps a query: true with a row to read (the caller resets), false at its
  // end.
  bool row(sqlite3_stmt *s) {
    int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) return true;
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) failHard(std::string(sqlite3_sql(s)) + ": " + sqlite3_errmsg(db_));
    return false;
  }
  // The one integer of a query (0 when it gives no row).
  std::int64_t integer(const std::string &sql) {
    sqlite3_stmt *s = prepare(sql);
    std::int64_t v = row(s) ? sqlite3_column_int64(s, 0) : 0;
    sqlite3_reset(s);
    return v;
  }

 private:
  sqlite3 *db_ = nullptr;
  std::vector<sqlite3_stmt *> stmts_;
};

// Runs f with dir as the current directory, where the store finds its files.
template <class F>
void inFolder(const std::string &dir, F &&f) {
  const std::string back = std::filesystem::current_path();
  if (chdir(dir.c_str()) != 0) failHard("cannot enter " + dir);
  f();
  if (chdir(back.c_str()) != 0) failHard("cannot return to " + back);
}

// Fills the empty store file at path in one transaction: fill(Sql&) inserts the
// rows while the key indexes are dropped, and the indexes are built again from
// their own CREATE statements afterwards (far faster than inserting into them).
template <class Fill>
void bulkLoad(const std::string &path, Fill &&fill) {
  Sql b(path);
  b.exec("PRAGMA journal_mode=OFF");  // a rollback journal mode is no property
                                      // of the file
  b.exec("PRAGMA synchronous=OFF");
  b.exec("PRAGMA cache_size=-1000000");
  b.exec("BEGIN IMMEDIATE");
  std::vector<std::string> names, indexes;
  sqlite3_stmt *q = b.prepare(
      "SELECT name, sql FROM sqlite_schema WHERE "
      "type='index' AND sql IS NOT NULL");
  while (b.row(q)) {
    names.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(q, 0)));
    indexes.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(q, 1)));
  }
  for (const std::string &n : names) b.exec("DROP INDEX \"" + n + "\"");
  fill(b);
  for (const std::string &sql : indexes) b.exec(sql);
  b.exec("COMMIT");
}

// Reads a file through once, so that its pages are in the system's file cache: a
// benchmark of reads times the reads, not the disk (on a shared machine that
// cache does not keep a file for long).
inline void warmFile(const std::string &path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) failHard("cannot read " + path);
  std::vector<char> chunk(1 << 20);
  while (::read(fd, chunk.data(), chunk.size()) > 0) {
  }
  ::close(fd);
}

// fsync of a file or (with O_DIRECTORY) a folder.
inline void syncPath(const std::string &path, int flags = O_RDONLY) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0 || fsync(fd) != 0) failHard("cannot sync " + path);
  ::close(fd);
}

// The folder a program keeps its data in: KVT_BENCH_DIR when set (kept, and its
// data reused by later runs), else a new $TMPDIR/<prefix>-XXXXXX removed at
// exit.
class BenchRoot {
 public:
  explicit BenchRoot(const std::string &prefix) {
    const char *kept = std::getenv("KVT_BENCH_DIR");
    if (kept && *kept) {
      path_ = std::filesystem::absolute(kept);
      std::filesystem::create_directories(path_);
      keep_ = true;
      return;
    }
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    if (!mkdtemp(pattern.data())) failHard("cannot make a directory like " + pattern);
    path_ = pattern;
  }
  ~BenchRoot() {
    std::error_code ec;
    if (!keep_) std::filesystem::remove_all(path_, ec);
  }
  BenchRoot(const BenchRoot &) = delete;
  BenchRoot &operator=(const BenchRoot &) = delete;

  const std::string &path() const { return path_; }

 private:
  std::string path_;
  bool keep_ = false;
};

}  // namespace kvt::bench
