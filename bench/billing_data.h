// Data of billing_bench: one office of 20,000 guarantor accounts, 1-3 patients
// each, 100,000 pending transactions and an empty journal, built once under a
// temporary directory (or under KVT_BENCH_DIR, kept and reused), and fresh copies
// of it for each run that writes.
//
// The four files are made by RecordFile::create(), so their schemas are the
// store's own; the rows go in with one bare bulk insert per file, the key indexes
// dropped meanwhile and rebuilt afterwards from their own CREATE statements.
//
// The records:
//  - accounts with distinct nine-digit numbers, totals 0 (so the books agree once
//    everything is billed);
//  - patients PAT_ID = ACCT_ID * 10 + member (0-2), a third of them with an
//    appointment date somewhere in the year of the transactions;
//  - transactions dated evenly over 2026 in record-pointer order (entered day by
//    day), each of a random account and one of its patients, types C/P/A at
//    60/30/10%, amounts 0.01 to 5,000.00, TRAN 1-9 telling apart the transactions
//    of one patient, date and type (so TRA:PAT_KEY and TRA:ACCT_KEY hold): the
//    first `billed` of them (none by default) billed history, status "*", the
//    rest pending. The history is not in the accounts' totals; the books compare
//    what billing adds.
//
// KVT_BENCH_PENDING, KVT_BENCH_BILLED and KVT_BENCH_ACCOUNTS set the sizes
// (defaults 100,000, 0 and 20,000).
#pragma once

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/bench_common.h"
#include "runtime/base/date.h"
#include "runtime/store/store.h"
#include "shared/posting.h"
#include "shared/records/account.h"
#include "shared/records/expense.h"
#include "shared/records/patient.h"
#include "shared/records/transact.h"

namespace kvt::bench {

inline constexpr const char* kDataFiles[] = {"ACCOUNT.DAT", "PATIENT.DAT", "TRANSACT.DAT", "EXPENSE.DAT"};

struct Office {
  int accounts = 20'000;
  int transactions = 100'000;  // pending
  int billed = 0;              // billed history before them
  Date first = *dayNumber(2026, 1, 1);
  int days = 365;
  int total() const { return transactions + billed; }

  // The sizes of the environment (see above).
  static Office fromEnvironment() {
    Office o;
    auto size = [](const char* name, int* v) {
      if (const char* s = std::getenv(name); s && *s) *v = std::atoi(s);
    };
    size("KVT_BENCH_PENDING", &o.transactions);
    size("KVT_BENCH_BILLED", &o.billed);
    size("KVT_BENCH_ACCOUNTS", &o.accounts);
    return o;
  }
};

inline std::string quotedName(const std::string& n) { return col(n); }

// ---------------------------------------------------------------------------------
// Bulk insert of generated records of one layout, bound the way the store binds.

template <class R>
std::string insertSql() {
  const Layout& l = R::layout();
  std::string cols, vals;
  int at = 1;
  for (const FieldDesc& f : l.fields) {
    cols += (at > 1 ? "," : "") + quotedName(f.name);
    vals += (at > 1 ? ",?" : "?") + std::to_string(at);
    ++at;
  }
  if (l.memo) {
    cols += "," + quotedName(l.memo->name);
    vals += ",?" + std::to_string(at);
  }
  return "INSERT INTO " + sqlite::table() + "(" + cols + ") VALUES(" + vals + ")";
}

template <class R>
void bindRecord(sqlite3_stmt* s, const R& rec) {
  const Layout& l = R::layout();
  int at = 1;
  for (const FieldDesc& f : l.fields) {
    if (f.isText()) {
      std::string_view v = f.getText(&rec);
      sqlite3_bind_text(s, at++, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
    } else {
      sqlite3_bind_int64(s, at++, f.getInt(&rec));
    }
  }
  if (l.memo) {
    std::string_view m = l.memo->getText(&rec);
    sqlite3_bind_text(s, at, m.data(), static_cast<int>(m.size()), SQLITE_STATIC);
  }
}

// "UPDATE <schema>."rec" SET every column WHERE ptr=?": the statement the store's
// put() runs, binding with bindRecord and the pointer last.
template <class R>
std::string updateSql(const std::string& schema) {
  const Layout& l = R::layout();
  std::string sets;
  int at = 1;
  for (const FieldDesc& f : l.fields) {
    sets += (at > 1 ? "," : "") + quotedName(f.name) + "=?" + std::to_string(at);
    ++at;
  }
  if (l.memo) {
    sets += "," + quotedName(l.memo->name) + "=?" + std::to_string(at);
    ++at;
  }
  return "UPDATE " + sqlite::table(schema) + " SET " + sets + " WHERE " + sqlite::kPointerColumn + "=?" +
         std::to_string(at);
}

template <class R>
int columnCount() {
  return static_cast<int>(R::layout().fields.size()) + (R::layout().memo ? 1 : 0);
}

// "SELECT ptr, every column FROM <schema>."rec"", for readRecord.
template <class R>
std::string selectSql(const std::string& schema) {
  const Layout& l = R::layout();
  std::string cols = sqlite::kPointerColumn;
  for (const FieldDesc& f : l.fields) cols += "," + quotedName(f.name);
  if (l.memo) cols += "," + quotedName(l.memo->name);
  return "SELECT " + cols + " FROM " + sqlite::table(schema);
}

// Copies a row selected with selectSql into rec; returns its pointer.
template <class R>
std::int64_t readRecord(sqlite3_stmt* s, R& rec) {
  const Layout& l = R::layout();
  int col = 1;
  for (const FieldDesc& f : l.fields) {
    if (f.isText())
      f.setText(&rec, {reinterpret_cast<const char*>(sqlite3_column_text(s, col)),
                       static_cast<std::size_t>(sqlite3_column_bytes(s, col))});
    else f.setInt(&rec, sqlite3_column_int64(s, col));
    ++col;
  }
  if (l.memo)
    l.memo->setText(&rec, {reinterpret_cast<const char*>(sqlite3_column_text(s, col)),
                           static_cast<std::size_t>(sqlite3_column_bytes(s, col))});
  return sqlite3_column_int64(s, 0);
}

// Creates the file of R in the current directory with the store, then fills it
// with the records next(R&) gives until it returns false.
template <class R, class Next>
void createAndFill(Next next) {
  R buffer;
  RecordFile file(buffer);
  if (Status st = file.create(); !st) failHard(R::layout().fileName + ": " + st.text());
  file.close();
  bulkLoad(R::layout().fileName, [&](Sql& b) {
    sqlite3_stmt* ins = b.prepare(insertSql<R>());
    R rec;
    while (next(rec)) {
      bindRecord(ins, rec);
      b.run(ins);
    }
  });
}

// ---------------------------------------------------------------------------------
// The office.

inline void buildOffice(const Office& o) {
  static const char* const kLast[] = {"Smith",  "Johnson", "Williams", "Brown",  "Jones",  "Garcia",
                                      "Miller", "Davis",   "Martinez", "Wilson", "Taylor", "Thomas",
                                      "Moore",  "Jackson", "White",    "Harris", "Clark",  "Lewis"};
  static const char* const kFirst[] = {"James",   "Mary",  "Robert", "Linda",   "John",   "Susan",
                                       "Michael", "Karen", "David",  "Nancy",   "Thomas", "Lisa",
                                       "Daniel",  "Betty", "Paul",   "Dorothy", "Mark",   "Helen"};
  static const char* const kTexts[] = {"Office visit",        "Follow-up visit",   "Laboratory work", "Injection",
                                       "Payment - thank you", "Insurance payment", "Adjustment",      "X-ray"};
  auto pick = [](std::mt19937_64& rng, std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  std::mt19937_64 rng(20260101);
  std::vector<std::int64_t> ids(static_cast<std::size_t>(o.accounts));
  std::vector<int> members(ids.size());
  std::vector<std::size_t> lastNames(ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    // 7919 is prime to 900,000,000: distinct nine-digit numbers.
    ids[i] = 100'000'000 + static_cast<std::int64_t>(i) * 7919 % 900'000'000;
    members[i] = 1 + static_cast<int>(rng() % 3);
    lastNames[i] = pick(rng, std::size(kLast));
  }

  std::size_t a = 0;
  createAndFill<Account>([&](Account& r) {
    if (a == ids.size()) return false;
    Account::layout().clear(&r);
    r.ACCT_ID = ids[a];
    r.LAST = kLast[lastNames[a]];
    r.FIRST = kFirst[pick(rng, std::size(kFirst))];
    r.ADDRESS = std::to_string(1 + pick(rng, 9999)) + " Main St";
    r.CITY = "Springfield";
    r.STATE = "IL";
    r.ZIP = 62701;
    r.PHONE = std::int64_t{2175550000} + static_cast<std::int64_t>(pick(rng, 10000));
    r.SEX = rng() % 2 ? "M" : "F";
    ++a;
    return true;
  });

  std::size_t pa = 0;
  int member = 0;
  createAndFill<Patient>([&](Patient& r) {
    if (pa < ids.size() && member == members[pa]) ++pa, member = 0;
    if (pa == ids.size()) return false;
    Patient::layout().clear(&r);
    r.PAT_ID = ids[pa] * 10 + member;
    r.ACCT_ID = ids[pa];
    r.LAST = kLast[lastNames[pa]];
    r.FIRST = kFirst[pick(rng, std::size(kFirst))];
    r.SEX = rng() % 2 ? "M" : "F";
    r.DOB = *dayNumber(1940, 1, 1) + static_cast<Date>(pick(rng, 365 * 70));
    r.CITY = "Springfield";
    r.STATE = "IL";
    if (rng() % 3 == 0) r.APPT_DATE = o.first + static_cast<Date>(pick(rng, static_cast<std::size_t>(o.days)));
    ++member;
    return true;
  });

  int t = 0;
  Date day = -1;
  std::unordered_map<std::int64_t, int> sameDay;  // (patient, type) of this day -> the last TRAN
  createAndFill<Transact>([&](Transact& r) {
    if (t == o.total()) return false;
    const Date date = o.first + static_cast<Date>(std::int64_t{t} * o.days / o.total());
    if (date != day) sameDay.clear(), day = date;
    std::size_t acct;
    std::int64_t pat;
    char type;
    int tran;
    do {
      acct = pick(rng, ids.size());
      pat = ids[acct] * 10 + static_cast<std::int64_t>(pick(rng, static_cast<std::size_t>(members[acct])));
      const std::size_t r10 = pick(rng, 10);
      type = r10 < 6 ? 'C' : r10 < 9 ? 'P' : 'A';
      tran = ++sameDay[pat * 4 + type % 4];
    } while (tran > 9);
    Transact::layout().clear(&r);
    r.PAT_ID = pat;
    r.ACCT_ID = ids[acct];
    r.DOC_ID = static_cast<Byte>(1 + pick(rng, 6));
    r.INS_CODE = static_cast<Short>(pick(rng, 40));
    r.DATE = date;
    r.TYPE = std::string_view(&type, 1);
    r.TRAN = static_cast<Byte>(tran);
    r.STATUS = t < o.billed ? "*" : " ";
    r.AMOUNT = decltype(r.AMOUNT)::fromRaw(1 + static_cast<std::int64_t>(pick(rng, 500'000)));
    r.DESCR = kTexts[pick(rng, std::size(kTexts))];
    ++t;
    return true;
  });

  createAndFill<Expense>([](Expense&) { return false; });
}

// ---------------------------------------------------------------------------------
// What the books of a directory hold, read with bare queries.

struct Books {
  std::int64_t charges = 0;       // sum of ACC:CHARGES, whole dollars
  std::int64_t paymentCents = 0;  // sum of ACC:PAYMENTS
  std::int64_t billed = 0;        // transactions with STATUS "*"
  std::int64_t pending = 0;       // transactions with STATUS blank
  std::int64_t journal = 0;       // rows of EXPENSE.DAT
  bool operator==(const Books&) const = default;
};

inline Books readBooks(const std::string& dir) {
  Books b;
  {
    Sql s(dir + "/ACCOUNT.DAT");
    b.charges = s.integer(schemaSql("SELECT sum(\"CHARGES\") FROM {rec}"));
    b.paymentCents = s.integer(schemaSql("SELECT sum(\"PAYMENTS\") FROM {rec}"));
  }
  {
    Sql s(dir + "/TRANSACT.DAT");
    b.billed = s.integer(schemaSql("SELECT count(*) FROM {rec} WHERE \"STATUS\"='*'"));
    b.pending = s.integer(schemaSql("SELECT count(*) FROM {rec} WHERE \"STATUS\"=' '"));
  }
  {
    Sql s(dir + "/EXPENSE.DAT");
    b.journal = s.integer(schemaSql("SELECT count(*) FROM {rec}"));
  }
  return b;
}

// The books of the office once every pending transaction is billed, worked out
// from its transactions by the money rules (charges in whole dollars, cents cut).
inline Books expectedBooks(const std::string& dir) {
  Books b;
  Sql s(dir + "/TRANSACT.DAT");
  const std::string pending = schemaSql(" FROM {rec} WHERE \"STATUS\"=' '");
  b.charges = s.integer("SELECT sum(\"AMOUNT\"/100)" + pending + " AND \"TYPE\"='C'");
  b.paymentCents = s.integer("SELECT sum(CASE \"TYPE\" WHEN 'P' THEN \"AMOUNT\" ELSE -\"AMOUNT\" END)" + pending +
                             " AND \"TYPE\" IN ('P','A')");
  b.billed = s.integer("SELECT count(*)" + pending + " AND \"TYPE\" IN ('C','P','A')") +
             s.integer(schemaSql("SELECT count(*) FROM {rec} WHERE \"STATUS\"='*'"));
  b.journal = s.integer("SELECT count(*)" + pending + " AND \"TYPE\" IN ('P','A')");
  return b;
}

// The file change counter of a database file (its header, offset 24): in a
// rollback journal mode it goes up by one with every commit that changed the file.
inline std::uint32_t changeCounter(const std::string& path) {
  unsigned char h[4] = {};
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || pread(fd, h, 4, 24) != 4) failHard("cannot read the header of " + path);
  ::close(fd);
  return std::uint32_t{h[0]} << 24 | std::uint32_t{h[1]} << 16 | std::uint32_t{h[2]} << 8 | h[3];
}

// ---------------------------------------------------------------------------------
// The directories: the office built once, copies of it for the runs.

class OfficeDirs {
 public:
  static OfficeDirs& get() {
    static OfficeDirs d;
    return d;
  }
  const Office& office() const { return office_; }
  double buildSeconds() const { return buildSeconds_; }

  // The built office: never written by the benchmarks.
  const std::string& source() {
    if (source_.empty()) {
      const std::string dir = root_.path() + "/office";
      if (!reusable(dir)) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        const auto t0 = std::chrono::steady_clock::now();
        inFolder(dir, [&] { buildOffice(office_); });
        buildSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!reusable(dir)) failHard("the store refuses the generated office in " + dir);
      }
      source_ = dir;
    }
    return source_;
  }

  // A fresh copy of the office in <root>/<name>, on disk before it is used (or the
  // first commit's fsync would write all of it).
  std::string freshCopy(const std::string& name) {
    const std::string& from = source();
    const std::string dir = root_.path() + "/" + name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (const char* f : kDataFiles) {
      std::filesystem::copy_file(from + "/" + f, dir + "/" + f);
      syncPath(dir + "/" + f);
    }
    syncPath(dir, O_DIRECTORY);
    return dir;
  }

 private:
  OfficeDirs() : office_(Office::fromEnvironment()), root_("kvt-billing-bench") {}

  // An office left by an earlier run: the store opens its files and they hold the
  // generated counts, everything pending.
  bool reusable(const std::string& dir) const {
    for (const char* f : kDataFiles)
      if (!std::filesystem::exists(dir + "/" + f)) return false;
    bool ok = true;
    inFolder(dir, [&] {
      Account acc;
      Patient pat;
      Transact tra;
      Expense exp;
      RecordFile a(acc), p(pat), t(tra), e(exp);
      for (RecordFile* f : {&a, &p, &t, &e}) ok = ok && f->open();
      ok = ok && a.records() == office_.accounts && p.records() > 0 && t.records() == office_.total() &&
           e.records() == 0;
    });
    return ok && readBooks(dir).pending == office_.transactions;
  }

  Office office_;
  BenchRoot root_;
  std::string source_;
  double buildSeconds_ = 0;
};

// Bills the first n pending transactions of the office in the current
// directory in record order, as BILL_ALL would.
inline void billFirst(int n) {
  Account acc;
  Patient pat;
  Transact tra;
  Expense exp;
  RecordFile a(acc), p(pat), t(tra), e(exp);
  for (RecordFile* f : {&a, &p, &t, &e})
    if (Status s = f->open(); !s) failHard(s.text());
  std::vector<RecPtr> pending;
  {
    RecordFile::ReadScope scope(t);
    t.setPhysical();
    while (static_cast<int>(pending.size()) < n && t.next()) pending.push_back(t.pointer());
  }
  Posting posting({a, &p, t, e});
  BillingRun run(posting);
  for (RecPtr ptr : pending)
    if (run.bill(ptr).kind == BillResult::Failed) failHard("billing the office: " + run.stopped());
  if (!run.finish()) failHard("billing the office: " + run.stopped());
}

}  // namespace kvt::bench
