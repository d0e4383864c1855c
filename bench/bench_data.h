// Data of the store benchmarks: TRANSACT.DAT files of a given number of
// records, each built once in its own folder under a temporary directory that
// goes at exit (or under KVT_BENCH_DIR, kept and reused), and a bare SQLite
// connection on such a file that reads and writes rows as a plain SQLite program
// would (all columns, copied into a Transact): the baseline the store's figures
// are set beside.
//
// The data: ACCT_IDs from min(20,000, n/5) accounts, up to three patients each,
// dates spread evenly over eight years in record-pointer order (transactions
// are entered day by day), the latest min(3,000, n/10) pending (STATUS blank)
// and the rest billed ("*"). The file is made by RecordFile::create(), so the
// schema is the store's own; the rows go in with one bare bulk insert, the key
// indexes dropped meanwhile and rebuilt afterwards from their own CREATE
// statements.
#pragma once

#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/bench_common.h"
#include "runtime/base/date.h"
#include "runtime/store/store.h"
#include "shared/records/transact.h"

namespace kvt::bench {

struct Shape {
  std::int64_t records = 0;
  int accounts = 0;
  int pending = 0;
  Date first = 0;  // the first day of the data
  int days = 0;    // days the data spans

  static Shape of(std::int64_t n) {
    Shape s;
    s.records = n;
    s.accounts = static_cast<int>(std::min<std::int64_t>(20000, std::max<std::int64_t>(1, n / 5)));
    s.pending = static_cast<int>(std::min<std::int64_t>(3000, n / 10));
    s.first = *dayNumber(2017, 1, 1);
    s.days = 8 * 365;
    return s;
  }
};

// PAT_IDs of generated patients are account * 10 + 0..2; records added by the
// benchmarks take PAT_IDs from here on, so that they never meet a unique key.
inline std::int64_t freshPatientId() {
  static std::int64_t next = 9'000'000'000'000;
  return next++;
}

// ---------------------------------------------------------------------------------
// The bare baseline: one connection, prepared statements, no store in between.

inline const std::string kColumns = schemaSql(
    "{ptr},\"PAT_ID\",\"ACCT_ID\",\"DOC_ID\",\"INS_CODE\",\"DATE\",\"TYPE\","
    "\"TRAN\",\"STATUS\",\"AMOUNT\",\"DESCR\"");
inline const std::string kInsert = schemaSql(
    "INSERT INTO "
    "{rec}(\"PAT_ID\",\"ACCT_ID\",\"DOC_ID\",\"INS_CODE\",\"DATE\",\"TYPE\","
    "\"TRAN\",\"STATUS\","
    "\"AMOUNT\",\"DESCR\") VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)");

// Opened like the store opens its files: journal TRUNCATE, synchronous FULL, the
// store's page cache.
class Bare : public Sql {
 public:
  explicit Bare(const std::string &path) : Sql(path) {
    sqlite3_busy_timeout(db(), 10000);
    exec("PRAGMA journal_mode=TRUNCATE");
    exec("PRAGMA synchronous=FULL");
    exec("PRAGMA cache_size=-" + std::to_string(kStoreCacheKiB));
  }
};

template <std::size_t N>
void copyText(Str<N> *to, sqlite3_stmt *s, int col) {
  to->assign({reinterpret_cast<const char *>(sqlite3_column_text(s, col)),
              static_cast<std::size_t>(sqlite3_column_bytes(s, col))});
}

// Copies a row selected with kColumns into t; returns its record pointer.
inline std::int64_t readRow(sqlite3_stmt *s, Transact *t) {
  t->PAT_ID = decltype(t->PAT_ID)::fromRaw(sqlite3_column_int64(s, 1));
  t->ACCT_ID = decltype(t->ACCT_ID)::fromRaw(sqlite3_column_int64(s, 2));
  t->DOC_ID = static_cast<Byte>(sqlite3_column_int(s, 3));
  t->INS_CODE = static_cast<Short>(sqlite3_column_int(s, 4));
  t->DATE = sqlite3_column_int(s, 5);
  copyText(&t->TYPE, s, 6);
  t->TRAN = static_cast<Byte>(sqlite3_column_int(s, 7));
  copyText(&t->STATUS, s, 8);
  t->AMOUNT = decltype(t->AMOUNT)::fromRaw(sqlite3_column_int64(s, 9));
  copyText(&t->DESCR, s, 10);
  return sqlite3_column_int64(s, 0);
}

// Binds every field of t to kInsert.
inline void bindRow(sqlite3_stmt *s, const Transact &t) {
  sqlite3_bind_int64(s, 1, t.PAT_ID.raw());
  sqlite3_bind_int64(s, 2, t.ACCT_ID.raw());
  sqlite3_bind_int(s, 3, t.DOC_ID);
  sqlite3_bind_int(s, 4, t.INS_CODE);
  sqlite3_bind_int(s, 5, t.DATE);
  sqlite3_bind_text(s, 6, t.TYPE.v, 1, SQLITE_STATIC);
  sqlite3_bind_int(s, 7, t.TRAN);
  sqlite3_bind_text(s, 8, t.STATUS.v, 1, SQLITE_STATIC);
  sqlite3_bind_int64(s, 9, t.AMOUNT.raw());
  sqlite3_bind_text(s, 10, t.DESCR.v, 40, SQLITE_STATIC);
}

// ---------------------------------------------------------------------------------
// Generated records.

inline void fillRecord(Transact *t, std::int64_t patId, int account, Date date, char type, int tran, bool pending,
                       std::mt19937_64 &rng) {
  static const char *const kTexts[] = {"Office visit",        "Follow-up visit",   "Laboratory work", "Injection",
                                       "Payment - thank you", "Insurance payment", "Adjustment",      "X-ray"};
  t->PAT_ID = decltype(t->PAT_ID)::fromRaw(patId);
  t->ACCT_ID = decltype(t->ACCT_ID)::fromRaw(account);
  t->DOC_ID = static_cast<Byte>(1 + rng() % 6);
  t->INS_CODE = static_cast<Short>(rng() % 40);
  t->DATE = date;
  t->TYPE = std::string_view(&type, 1);
  t->TRAN = static_cast<Byte>(tran);
  t->STATUS = pending ? " " : "*";
  t->AMOUNT = decltype(t->AMOUNT)::fromRaw(static_cast<std::int64_t>(500 + rng() % 49500));
  t->DESCR = kTexts[rng() % (sizeof kTexts / sizeof kTexts[0])];
}

// A record for the add benchmarks: a new patient of a random account, pending.
inline void freshRecord(Transact *t, const Shape &shape, std::mt19937_64 &rng) {
  int account = 1 + static_cast<int>(rng() % static_cast<unsigned>(shape.accounts));
  fillRecord(t, freshPatientId(), account, shape.first + shape.days, 'C', 1, true, rng);
}

// Writes the records of shape into the open, empty file at path.
inline void bulkInsert(const std::string &path, const Shape &shape) {
  bulkLoad(path, [&](Sql &b) {
    sqlite3_stmt *ins = b.prepare(kInsert);
    std::mt19937_64 rng(shape.records);
    Transact t;
    Date day = -1;
    std::unordered_map<std::int64_t, int> sameDay;  // (patient, type) on this day -> TRAN used
    for (std::int64_t i = 0; i < shape.records; ++i) {
      Date date = shape.first + static_cast<Date>(i * shape.days / shape.records);
      if (date != day) sameDay.clear(), day = date;
      int account, tran;
      std::int64_t pat;
      char type;
      do {
        account = 1 + static_cast<int>(rng() % static_cast<unsigned>(shape.accounts));
        pat = std::int64_t{account} * 10 + static_cast<std::int64_t>(rng() % 3);
        unsigned r = static_cast<unsigned>(rng() % 10);
        type = r < 6 ? 'C' : r < 9 ? 'P' : 'A';
        tran = ++sameDay[pat * 4 + type % 4];
      } while (tran > 9);
      fillRecord(&t, pat, account, date, type, tran, i >= shape.records - shape.pending, rng);
      bindRow(ins, t);
      b.run(ins);
    }
  });
}

// ---------------------------------------------------------------------------------
// The data directory: one folder per size, built on first use, removed at exit.

class DataDir {
 public:
  static DataDir &get() {
    static DataDir d;
    return d;
  }
  const std::string &root() const { return root_.path(); }

  // The folder holding a TRANSACT.DAT of n records, built when first asked for.
  const std::string &folder(std::int64_t n) {
    auto it = folders_.find(n);
    if (it != folders_.end()) return it->second;
    std::string dir = root_.path() + "/" + std::to_string(n);
    if (!reusable(dir, n)) {
      std::filesystem::remove_all(dir);
      std::filesystem::create_directories(dir);
      build(dir, Shape::of(n));
    }
    return folders_.emplace(n, dir).first->second;
  }

 private:
  DataDir() : root_("kvt-store-bench") {}

  // A file left by an earlier run with KVT_BENCH_DIR: the store opens it and it
  // holds n records (the benchmarks never write it; writes go to copies).
  static bool reusable(const std::string &dir, std::int64_t n) {
    if (!std::filesystem::exists(dir + "/TRANSACT.DAT")) return false;
    bool ok = false;
    inFolder(dir, [&] {
      Transact rec;
      RecordFile f(rec);
      ok = f.open() && f.records() == n;
    });
    return ok;
  }

  static void build(const std::string &dir, const Shape &shape) {
    inFolder(dir, [&] {
      Transact rec;
      RecordFile f(rec);
      if (Status s = f.create(); !s) failHard("cannot create TRANSACT.DAT in " + dir + ": " + s.text());
      f.close();
      bulkInsert(dir + "/TRANSACT.DAT", shape);
      if (Status s = f.open(); !s) failHard("the store refuses the generated file: " + s.text());
      if (f.records() != shape.records) failHard("the generated file holds the wrong number of records");
    });
  }

  BenchRoot root_;
  std::map<std::int64_t, std::string> folders_;
};

}  // namespace kvt::bench
