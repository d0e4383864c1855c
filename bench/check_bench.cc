// kvt-admin check beside the floor for its job: a plain checker written against
// the SQLite C API (this program started with --plain in the office), one SELECT
// of every column per file, one read transaction over the files attached to one
// connection, and the same checks:
//   every row's values fit their fields (the store's decoding: a text of the
//   field's width, a number in its range), a row that does not counted as a
//   problem and passed; accounts by number in an open-addressing table, with their totals and
//   opening balances; each patient and transaction names an account and its
//   number divided by 10 is that account's; TRA:STATUS blank or "*", TRA:TYPE
//   "C", "P" or "A"; each account's totals against its opening balances plus its
//   billed transactions; billed payments and adjustments and the journal's
//   billing entries pair one to one on (doctor, date, type, amount), by an array
//   of both sides sorted once; other journal entries ignored.
// It counts the problems and prints a summary line; on the offices here both
// find none.
//
//  BM_Check/T/B  T transactions (100,000 or 3,000,000; 20,000 accounts, about
//                40,000 patients, 40% of the transactions payments and
//                adjustments); B = 0: the first 1% in record order billed through
//                BillingRun, the rest pending; B = 1: every transaction billed
//                (totals and journal written as billing writes them, by SQL).
// One iteration runs both as child processes of a small runner (bench/jobs.h),
// the order alternating; ratio is the median of check/plain times, and the peak
// resident memory of each is reported. The offices are built once under a
// temporary directory, or under KVT_BENCH_DIR (kept and reused). Nothing is
// asserted; a job that fails or a check that finds problems reports an error.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/billing_data.h"
#include "bench/jobs.h"
#include "tools/admin/opening.h"

namespace kvt::bench {
namespace {

// ---------------------------------------------------------------------------------
// The plain checker.

struct PlainAccount {
  std::int64_t id, ptr, charges, payments;  // as the file holds them
  std::int64_t billedCharges, billedPayments;
};

struct PlainItem {
  std::int64_t doc, date, type, cents, ptr;
};

bool itemLess(const PlainItem& a, const PlainItem& b) {
  if (a.doc != b.doc) return a.doc < b.doc;
  if (a.date != b.date) return a.date < b.date;
  if (a.type != b.type) return a.type < b.type;
  if (a.cents != b.cents) return a.cents < b.cents;
  return a.ptr < b.ptr;
}

bool sameKey(const PlainItem& a, const PlainItem& b) {
  return a.doc == b.doc && a.date == b.date && a.type == b.type && a.cents == b.cents;
}

struct PlainIndex {  // account number -> place, open addressing
  std::vector<std::int64_t> ids;
  std::vector<std::int32_t> at;
  std::size_t mask = 0;
  void build(const std::vector<PlainAccount>& a) {
    std::size_t cap = 16;
    while (cap < 2 * a.size()) cap *= 2;
    ids.assign(cap, INT64_MIN);
    at.assign(cap, -1);
    mask = cap - 1;
    for (std::size_t i = 0; i < a.size(); ++i) {
      std::size_t s = slot(a[i].id);
      ids[s] = a[i].id;
      at[s] = static_cast<std::int32_t>(i);
    }
  }
  std::size_t slot(std::int64_t id) const {
    std::size_t s = static_cast<std::size_t>(static_cast<std::uint64_t>(id) * 0x9E3779B97F4A7C15ull) & mask;
    while (ids[s] != INT64_MIN && ids[s] != id) s = (s + 1) & mask;
    return s;
  }
  int find(std::int64_t id) const { return ids[slot(id)] == id ? at[slot(id)] : -1; }
};

sqlite3_stmt* plainQuery(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "plain: %s: %s\n", sql.c_str(), sqlite3_errmsg(db));
    std::exit(2);
  }
  return s;
}

// The columns of a file, as a plain program writes them down (here taken from
// the record layouts, which say the same): for each
// field its column, whether a text (of exactly width bytes) or a number (in
// [min, max]), and the memo last.
struct PlainColumn {
  std::string name;
  bool text;
  int width;
  std::int64_t min, max;
};

std::vector<PlainColumn> columnsOf(const Layout& l) {
  if (l.fields.size() + 2 > 64) failHard(l.fileName + ": more columns than the plain checker reads");
  std::vector<PlainColumn> c;
  for (const FieldDesc& f : l.fields)
    c.push_back({f.name, f.isText(), f.width, f.isText() ? 0 : f.minValue(), f.isText() ? 0 : f.maxValue()});
  if (l.memo) c.push_back({l.memo->name, true, l.memo->length, 0, 0});
  return c;
}

// SELECT ptr and every column of the file in schema.
std::string selectAll(const std::vector<PlainColumn>& c, const char* schema) {
  std::string sql = std::string("SELECT ") + sqlite::kPointerColumn;
  for (const PlainColumn& x : c) sql += "," + col(x.name);
  return sql + " FROM " + schema + "." + sqlite::table();
}

// The values of a row: *ptr, and each column's number or text in v[1...]; false
// when one does not fit its column. Each column is read once, through
// sqlite3_column_value() and the value's accessors.
struct PlainValue {
  std::int64_t n;
  const unsigned char* t;
};

bool rowFits(sqlite3_stmt* s, const std::vector<PlainColumn>& c, PlainValue* v) {
  v[0].n = sqlite3_column_int64(s, 0);
  if (v[0].n < 1 || v[0].n > INT32_MAX) return false;
  for (std::size_t i = 0; i < c.size(); ++i) {
    sqlite3_value* x = sqlite3_column_value(s, static_cast<int>(i) + 1);
    PlainValue& to = v[i + 1];
    if (c[i].text) {
      if (sqlite3_value_type(x) != SQLITE_TEXT) return false;
      to.t = sqlite3_value_text(x);
      if (sqlite3_value_bytes(x) != c[i].width) return false;
    } else {
      if (sqlite3_value_type(x) != SQLITE_INTEGER) return false;
      to.n = sqlite3_value_int64(x);
      if (to.n < c[i].min || to.n > c[i].max) return false;
    }
  }
  return true;
}

int at(const std::vector<PlainColumn>& c, const char* name) {
  for (std::size_t i = 0; i < c.size(); ++i)
    if (c[i].name == name) return static_cast<int>(i) + 1;
  std::fprintf(stderr, "plain: no column %s\n", name);
  std::exit(2);
}

int plainMain() {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2("ACCOUNT.DAT", &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) return 2;
  std::string setup = "PRAGMA main.cache_size=-" + std::to_string(sqlite::kScanCacheKiB) + ";";
  const bool openings = std::filesystem::exists("OPENING.DAT");
  for (auto [file, name] :
       {std::pair{"PATIENT.DAT", "pat"}, {"TRANSACT.DAT", "tra"}, {"EXPENSE.DAT", "exp"}, {"OPENING.DAT", "opn"}}) {
    if (std::string(name) == "opn" && !openings) continue;
    setup += std::string("ATTACH '") + file + "' AS " + name + "; PRAGMA " + name + ".cache_size=-" +
             std::to_string(sqlite::kScanCacheKiB) + ";";
  }
  setup += "BEGIN; SELECT count(*) FROM pat.sqlite_schema;";
  if (sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return 2;
  long problems = 0;
  PlainValue v[64];  // a row's values; no layout here has more columns

  const std::vector<PlainColumn> acc = columnsOf(Account::layout()), pat = columnsOf(Patient::layout()),
                                 tra = columnsOf(Transact::layout()), exp = columnsOf(Expense::layout());
  std::vector<PlainAccount> accounts;
  {
    const int id = at(acc, "ACCT_ID"), charges = at(acc, "CHARGES"), payments = at(acc, "PAYMENTS");
    sqlite3_stmt* s = plainQuery(db, selectAll(acc, "main") + " ORDER BY " + sqlite::kPointerColumn);
    while (sqlite3_step(s) == SQLITE_ROW) {
      if (!rowFits(s, acc, v)) {
        ++problems;
        continue;
      }
      accounts.push_back({v[id].n, v[0].n, v[charges].n, v[payments].n, 0, 0});
    }
    sqlite3_finalize(s);
  }
  PlainIndex index;
  index.build(accounts);

  if (openings) {  // by the account's record pointer: accounts are in pointer order
    const std::vector<PlainColumn> opn = columnsOf(admin::Opening::layout());
    const int accPtr = at(opn, "ACC_PTR"), charges = at(opn, "CHARGES"), payments = at(opn, "PAYMENTS");
    sqlite3_stmt* s = plainQuery(db, selectAll(opn, "opn"));
    while (sqlite3_step(s) == SQLITE_ROW) {
      if (!rowFits(s, opn, v)) return 2;  // stops the check
      const std::int64_t ptr = v[accPtr].n;
      auto a = std::lower_bound(accounts.begin(), accounts.end(), ptr,
                                [](const PlainAccount& x, std::int64_t p) { return x.ptr < p; });
      if (a != accounts.end() && a->ptr == ptr) {
        a->billedCharges += v[charges].n;
        a->billedPayments += v[payments].n;
      }
    }
    sqlite3_finalize(s);
  }

  long patients = 0;
  {
    const int patId = at(pat, "PAT_ID"), acctId = at(pat, "ACCT_ID");
    sqlite3_stmt* s = plainQuery(db, selectAll(pat, "pat"));
    while (sqlite3_step(s) == SQLITE_ROW) {
      ++patients;
      if (!rowFits(s, pat, v)) {
        ++problems;
        continue;
      }
      const std::int64_t p = v[patId].n, acct = v[acctId].n;
      if (index.find(acct) < 0) ++problems;
      if (p / 10 != acct) ++problems;
    }
    sqlite3_finalize(s);
  }

  long transactions = 0;
  std::vector<PlainItem> billed, entries;
  {
    const int patId = at(tra, "PAT_ID"), acctId = at(tra, "ACCT_ID"), doc = at(tra, "DOC_ID"), date = at(tra, "DATE"),
              typeAt = at(tra, "TYPE"), statusAt = at(tra, "STATUS"), amount = at(tra, "AMOUNT");
    sqlite3_stmt* s = plainQuery(db, selectAll(tra, "tra"));
    while (sqlite3_step(s) == SQLITE_ROW) {
      ++transactions;
      if (!rowFits(s, tra, v)) {
        ++problems;
        continue;
      }
      const std::int64_t p = v[patId].n, acct = v[acctId].n;
      const char type = static_cast<char>(*v[typeAt].t), status = static_cast<char>(*v[statusAt].t);
      const std::int64_t cents = v[amount].n;
      const int a = index.find(acct);
      if (a < 0) ++problems;
      if (p / 10 != acct) ++problems;
      if (status != ' ' && status != '*') ++problems;
      if (type != 'C' && type != 'P' && type != 'A') ++problems;
      if (status != '*') continue;
      if (a >= 0) {
        PlainAccount& x = accounts[static_cast<std::size_t>(a)];
        if (type == 'C') x.billedCharges += cents / 100;
        if (type == 'P') x.billedPayments += cents;
        if (type == 'A') x.billedPayments -= cents;
      }
      if (type == 'P' || type == 'A') billed.push_back({v[doc].n, v[date].n, type, cents, v[0].n});
    }
    sqlite3_finalize(s);
  }

  long journal = 0;
  {
    const int doc = at(exp, "DOC_ID"), date = at(exp, "DATE"), typeAt = at(exp, "TYPE"),
              categoryAt = at(exp, "EXPENSE"), amount = at(exp, "AMOUNT");
    sqlite3_stmt* s = plainQuery(db, selectAll(exp, "exp"));
    while (sqlite3_step(s) == SQLITE_ROW) {
      ++journal;
      if (!rowFits(s, exp, v)) {
        ++problems;
        continue;
      }
      const char type = static_cast<char>(*v[typeAt].t);
      if (type != 'P' && type != 'A') continue;
      const char* category = reinterpret_cast<const char*>(v[categoryAt].t);
      const bool payment = std::strcmp(category, "PAYMENT ") == 0;
      const bool adjustment = std::strcmp(category, "ADJUST. ") == 0;
      if (!payment && !adjustment) continue;
      if ((type == 'P') != payment) {
        ++problems;
        continue;
      }
      entries.push_back({v[doc].n, v[date].n, type, v[amount].n, v[0].n});
    }
    sqlite3_finalize(s);
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);

  for (const PlainAccount& a : accounts) {
    if (a.charges != a.billedCharges) ++problems;
    if (a.payments != a.billedPayments) ++problems;
  }
  std::sort(billed.begin(), billed.end(), itemLess);
  std::sort(entries.begin(), entries.end(), itemLess);
  // Within a key the first billed items pair with the first entries; what is
  // left on either side is a problem.
  std::size_t b = 0, e = 0;
  while (b < billed.size() || e < entries.size()) {
    if (b < billed.size() && e < entries.size() && sameKey(billed[b], entries[e])) {
      ++b, ++e;
    } else if (e == entries.size() || (b < billed.size() && itemLess(billed[b], entries[e]))) {
      ++problems, ++b;
    } else {
      ++problems, ++e;
    }
  }
  std::printf("plain: %ld problems in %zu accounts, %ld patients, %ld transactions, %ld journal entries\n", problems,
              accounts.size(), patients, transactions, journal);
  return problems > 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------------
// The offices.

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every transaction billed at once, written as billing writes it: TRA:STATUS
// "*", the accounts' totals, and one journal entry per payment and adjustment in
// the order of the transactions.
void billEverything() {
  Sql s("ACCOUNT.DAT");
  s.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-1000000");
  s.exec("ATTACH 'TRANSACT.DAT' AS tra; ATTACH 'EXPENSE.DAT' AS exp");
  s.exec("PRAGMA tra.journal_mode=OFF; PRAGMA exp.journal_mode=OFF");
  s.exec("BEGIN");
  s.exec(schemaSql("UPDATE tra.{rec} SET " + col("STATUS") + " = '*'"));
  const std::string acct = col("ACCT_ID"), type = col("TYPE"), amount = col("AMOUNT");
  s.exec(schemaSql("CREATE TEMP TABLE sums AS SELECT " + acct + " AS id, sum(CASE " + type + " WHEN 'C' THEN " +
                   amount + " / 100 ELSE 0 END) AS c, sum(CASE " + type + " WHEN 'P' THEN " + amount +
                   " WHEN 'A' THEN -" + amount + " ELSE 0 END) AS p FROM tra.{rec} GROUP BY " + acct));
  s.exec("CREATE UNIQUE INDEX temp.sums_id ON sums(id)");
  s.exec(schemaSql("UPDATE main.{rec} SET " + col("CHARGES") + " = coalesce((SELECT c FROM sums WHERE id = " + acct +
                   "), 0), " + col("PAYMENTS") + " = coalesce((SELECT p FROM sums WHERE id = " + acct + "), 0)"));
  s.exec(schemaSql("INSERT INTO exp.{rec}(" + col("DOC_ID") + "," + col("DATE") + "," + col("TYPE") + "," +
                   col("EXPENSE") + "," + col("AMOUNT") + "," + col("DESCR") + ") SELECT " + col("DOC_ID") + "," +
                   col("DATE") + "," + type + ", CASE " + type + " WHEN 'P' THEN 'PAYMENT ' ELSE 'ADJUST. ' END," +
                   amount + ", printf('%-40s', 'Billing') FROM tra.{rec} WHERE " + type +
                   " IN ('P','A') ORDER BY {ptr}"));
  s.exec("COMMIT");
}

class CheckOffice {
 public:
  CheckOffice(int transactions, bool billed) : billed_(billed) {
    static BenchRoot root("kvt-check-bench");
    dir_ = root.path() + "/office-" + std::to_string(transactions) + (billed ? "-billed" : "-pending");
    shape_.accounts = 20'000;
    shape_.transactions = transactions;
    shape_.days = transactions > 1'000'000 ? 3650 : 365;
    if (!std::filesystem::exists(dir_ + "/done")) build();
  }
  static CheckOffice& of(int transactions, bool billed) {
    static std::map<std::pair<int, bool>, std::unique_ptr<CheckOffice>> offices;
    auto& o = offices[{transactions, billed}];
    if (!o) o = std::make_unique<CheckOffice>(transactions, billed);
    return *o;
  }
  const std::string& dir() const { return dir_; }
  int transactions() const { return shape_.transactions; }

 private:
  void build() {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    inFolder(dir_, [&] {
      buildOffice(shape_);
      if (billed_) billEverything();
      else billFirst(shape_.transactions / 100);
    });
    std::ofstream(dir_ + "/done") << "";
  }

  bool billed_;
  Office shape_;
  std::string dir_;
};

// ---------------------------------------------------------------------------------
// The benchmark: both in turn.

void BM_Check(benchmark::State& state) {
  CheckOffice& o = CheckOffice::of(static_cast<int>(state.range(0)), state.range(1) != 0);
  const std::string self = std::filesystem::canonical("/proc/self/exe");
  const std::string kvtOut = o.dir() + "/../check-kvt.out", plainOut = o.dir() + "/../check-plain.out";
  for (const char* f : kDataFiles) warmFile(o.dir() + "/" + f);
  std::vector<double> kvt, plain, ratio, kvtMb, plainMb;
  int i = 0;
  for (auto _ : state) {
    auto runKvt = [&] { return runJob({binDir() + "/kvt-admin", "check"}, o.dir(), "/dev/null", kvtOut); };
    auto runPlain = [&] { return runJob({self, "--plain"}, o.dir(), "/dev/null", plainOut); };
    Job k, p;
    if (i++ % 2 == 0) k = runKvt(), p = runPlain();
    else p = runPlain(), k = runKvt();
    if (k.status != 0 || p.status != 0) {
      const std::string why = "a job failed or found problems: kvt-admin " + std::to_string(k.status) + ", plain " +
                              std::to_string(p.status) + ": " + readAll(kvtOut).substr(0, 300) +
                              readAll(plainOut).substr(0, 300);
      return state.SkipWithError(why.c_str());
    }
    state.SetIterationTime(k.seconds);
    kvt.push_back(k.seconds), plain.push_back(p.seconds), ratio.push_back(k.seconds / p.seconds);
    kvtMb.push_back(k.maxRssMb), plainMb.push_back(p.maxRssMb);
  }
  state.counters["rows"] = o.transactions();
  state.counters["kvt_s"] = median(kvt);
  state.counters["plain_s"] = median(plain);
  state.counters["ratio"] = median(ratio);
  state.counters["kvt_MB"] = *std::max_element(kvtMb.begin(), kvtMb.end());
  state.counters["plain_MB"] = *std::max_element(plainMb.begin(), plainMb.end());
}

BENCHMARK(BM_Check)
    ->Args({100'000, 0})
    ->Args({100'000, 1})
    ->Args({3'000'000, 0})
    ->Args({3'000'000, 1})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kvt::bench

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--job") return kvt::bench::jobMain(argc, argv);
  if (argc > 1 && std::string(argv[1]) == "--plain") return kvt::bench::plainMain();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::AddCustomContext("sqlite", sqlite3_libversion());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
