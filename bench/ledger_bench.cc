// The accounts program's ledger card (ACCT_HDR and ACCT_LGR, up to the viewer's
// first page) and payment receipt (RECEIPT, printed to a file), on the headless
// console with the program's own files, each beside the plain SELECT of the same
// rows by bare SQLite:
//
//  BM_LedgerCard  the card of an account of 10,000 billed transactions: from the
//                 F2 that accepts the date range to the viewer's first wait for a
//                 key (the search for the first billed one, the walk, the lines,
//                 ACC_LGR.TXT, the viewer's page)
//  BM_LedgerWalk  the ledger's walk alone: Ledger::start() and next() over the
//                 same 10,000 in one read scope, as ACCT_LGR reads them
//  BM_Receipt     the receipt of an account of 5,000 transactions: from the Enter
//                 that picks the message to RECEIPT's return, every page printed
//                 to PRINTER.OUT
//
// The office: TRANSACT.DAT of 1,000,000 transactions over eight years (2017-2024)
// in record-pointer order, every hundredth one of the ledger's account and every
// two hundredth of the receipt's, the rest of 20,000 other accounts; types C/P/A
// at 60/30/10%, all billed. The bare side is SELECT ... WHERE ACCT_ID=? AND DATE
// BETWEEN ? AND ? ORDER BY the key, stepped to its end with every row copied into
// a Transact, on a connection with the store's page cache. Each iteration runs
// both, the first of them in turn; the figures are the medians of each
// (store_ms, bare_ms) and of the iterations' ratios (ratio). The office is built
// once (about 15 s) in a temporary directory removed at exit, or in
// KVT_BENCH_DIR/ledger, kept and reused.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "accounts/accounts.h"
#include "accounts/ledger.h"
#include "bench/bench_data.h"
#include "runtime/screen/console.h"
#include "runtime/screen/headless.h"

namespace kvt::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int64_t kTransactions = 1'000'000;
constexpr std::int64_t kLedgerAccount = 111'111'111, kReceiptAccount = 222'222'222;
constexpr std::int64_t kLedgerEvery = 100, kReceiptEvery = 200;  // 10,000 and 5,000 of them
constexpr int kOthers = 20'000;
// The days of the data; functions, not statics: the date module's own tables may
// not be made yet when this file's statics are.
Date firstDay() { return *dayNumber(2017, 1, 1); }
Date lastDay() { return *dayNumber(2024, 12, 31); }

std::vector<RecordFile*> programFiles() {
  using namespace acc;
  return {&ACCOUNT_DAT, &PATIENT_DAT, &TRANSACT_DAT, &EXPENSE_DAT, &DOCTOR_DAT,
          &INSURCO_DAT, &INV_MSG_DAT, &LOGO_SET,     &PRINT_SET};
}

void closeProgramFiles() {
  for (RecordFile* f : programFiles())
    if (f->isOpen()) f->close();
}

// ---- the office ----------------------------------------------------------------

void buildTransactions(const std::string& path) {
  bulkLoad(path, [](Sql& b) {
    sqlite3_stmt* ins = b.prepare(kInsert);
    std::mt19937_64 rng(20170101);
    const std::int64_t days = lastDay() - firstDay() + 1;
    Transact t;
    Date day = -1;
    std::unordered_map<std::int64_t, int> sameDay;  // (patient, type) of this day -> the last TRAN
    for (std::int64_t i = 0; i < kTransactions; ++i) {
      const Date date = firstDay() + static_cast<Date>(i * days / kTransactions);
      if (date != day) sameDay.clear(), day = date;
      std::int64_t account = i % kLedgerEvery == 0    ? kLedgerAccount
                             : i % kReceiptEvery == 1 ? kReceiptAccount
                                                      : 300'000'000 + static_cast<std::int64_t>(rng() % kOthers);
      std::int64_t pat;
      char type;
      int tran;
      do {
        pat = account * 10 + static_cast<std::int64_t>(rng() % 3);
        const unsigned r = static_cast<unsigned>(rng() % 10);
        type = r < 6 ? 'C' : r < 9 ? 'P' : 'A';
        tran = ++sameDay[pat * 4 + type % 4];
      } while (tran > 9);
      fillRecord(&t, pat, static_cast<int>(account), date, type, tran, false, rng);
      bindRow(ins, t);
      b.run(ins);
    }
  });
}

// The two accounts, a letterhead and an invoice message, with the program's own
// files; TRANSACT.DAT by a bulk insert.
void buildOffice() {
  using namespace acc;
  for (RecordFile* f : {&ACCOUNT_DAT, &TRANSACT_DAT, &INV_MSG_DAT, &LOGO_SET})
    if (Status st = f->create(); !st) failHard(f->name() + ": " + st.text());
  for (auto [id, last] : {std::pair{kLedgerAccount, "Ledger"}, std::pair{kReceiptAccount, "Receipt"}}) {
    ACCOUNT_DAT.clear();
    ACC.ACCT_ID = Decimal<11, 0>::fromRaw(id);
    ACC.LAST = last;
    ACC.FIRST = "Test";
    ACC.ADDRESS = "1 Main St";
    ACC.CITY = "Springfield";
    ACC.STATE = "IL";
    if (Status st = ACCOUNT_DAT.add(); !st) failHard("account: " + st.text());
  }
  INV_MSG_DAT.clear();
  MSG.MSG = "THANKS";
  MSG.DESCRIPTION = "Thanks";
  MSG.MESSAGE = "Thank you for your payment.";
  LOGO_SET.clear();
  LOGO.LOGO1 = "LAKESIDE FAMILY MEDICINE";
  for (RecordFile* f : {&INV_MSG_DAT, &LOGO_SET})
    if (Status st = f->add(); !st) failHard(f->name() + ": " + st.text());
  TRANSACT_DAT.close();
  buildTransactions("TRANSACT.DAT");
  closeProgramFiles();
}

// The office's folder, the current directory from the first use on, with the
// program's files open as the accounts program opens them.
class Office {
 public:
  static Office& get() {
    static Office o;
    return o;
  }
  void use() {
    if (used_) return;
    std::filesystem::create_directories(dir_);
    if (chdir(dir_.c_str()) != 0) failHard("cannot enter " + dir_);
    if (!reusable()) {
      for (const auto& e : std::filesystem::directory_iterator(dir_)) std::filesystem::remove_all(e.path());
      const auto t0 = Clock::now();
      buildOffice();
      buildSeconds_ = std::chrono::duration<double>(Clock::now() - t0).count();
    }
    if (acc::openFiles() == StartUp::Failed) failHard("the accounts program's files do not open");
    bare_ = std::make_unique<Bare>(dir_ + "/TRANSACT.DAT");
    rows_ = bare_->prepare(std::string("SELECT ") + kColumns +
                           schemaSql(" FROM {rec} WHERE \"ACCT_ID\"=?1 AND \"DATE\">=?2 AND \"DATE\"<=?3"
                                     " ORDER BY \"ACCT_ID\",\"DATE\",\"STATUS\",{p}"));
    used_ = true;
  }
  const std::string& path() const { return dir_; }
  double buildSeconds() const { return buildSeconds_; }

  // The plain SELECT of an account's rows from..to, each copied; the rows read.
  std::int64_t bareRows(std::int64_t account, Date from, Date to) {
    sqlite3_bind_int64(rows_, 1, account);
    sqlite3_bind_int64(rows_, 2, from);
    sqlite3_bind_int64(rows_, 3, to);
    std::int64_t n = 0;
    while (bare_->row(rows_)) {
      readRow(rows_, &row_);
      ++n;
    }
    return n;
  }

  ~Office() {
    bare_.reset();
    closeProgramFiles();
    if (chdir("/") != 0) return;  // out of the folder before it goes
  }

 private:
  Office() : root_("kvt-ledger-bench"), dir_(root_.path() + "/ledger") {}
  bool reusable() {
    if (!std::filesystem::exists("TRANSACT.DAT")) return false;
    Transact t;
    RecordFile f(t);
    return f.open() && f.records() == kTransactions;
  }

  BenchRoot root_;
  std::string dir_;
  bool used_ = false;
  double buildSeconds_ = 0;
  std::unique_ptr<Bare> bare_;
  sqlite3_stmt* rows_ = nullptr;
  Transact row_;
};

// ---- the runs ------------------------------------------------------------------

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Runs store() (which gives its own time in ms) and the bare SELECT of the same
// rows in turn, each iteration, and reports both medians and the median ratio.
void pairedWithBare(benchmark::State& state, std::int64_t account, std::int64_t rows,
                    const std::function<double()>& store) {
  Office& o = Office::get();
  o.use();
  warmFile(o.path() + "/TRANSACT.DAT");
  std::vector<double> storeMs, bareMs, ratios;
  auto bare = [&] {
    const auto t0 = Clock::now();
    const std::int64_t n = o.bareRows(account, firstDay(), lastDay());
    if (n != rows) state.SkipWithError(("the bare SELECT read " + std::to_string(n) + " rows").c_str());
    return msSince(t0);
  };
  bool storeFirst = true;
  for (auto _ : state) {
    double s, b;
    if (storeFirst) {
      s = store();
      b = bare();
    } else {
      b = bare();
      s = store();
    }
    storeFirst = !storeFirst;
    storeMs.push_back(s);
    bareMs.push_back(b);
    ratios.push_back(s / b);
    state.SetIterationTime((s + b) / 1e3);
  }
  state.counters["store_ms"] = median(storeMs);
  state.counters["bare_ms"] = median(bareMs);
  state.counters["ratio"] = median(ratios);
  state.counters["rows"] = static_cast<double>(rows);
}

std::int64_t fileLines(const std::string& path) {
  std::ifstream in(path);
  return std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n');
}

void BM_LedgerCard(benchmark::State& state) {
  using namespace acc;
  const std::int64_t rows = kTransactions / kLedgerEvery;
  std::string error;
  pairedWithBare(state, kLedgerAccount, rows, [&] {
    Headless& io = useHeadless();
    ACC.ACCT_ID = Decimal<11, 0>::fromRaw(kLedgerAccount);
    if (!ACCOUNT_DAT.get(ACC_ACCT_KEY)) failHard("the ledger's account is missing");
    fromDate = firstDay();
    toDate = lastDay();
    Clock::time_point t0, t1;
    io.then([&] { t0 = Clock::now(); });  // the date range asked
    io.key(Key::F2);
    io.then([&] { t1 = Clock::now(); });  // the viewer's first page
    io.key(Key::F10);
    try {
      ACCT_HDR();
    } catch (const InputExhausted&) {
    }
    console::install(nullptr);
    if (fileLines("ACC_LGR.TXT") != rows) error = "ACC_LGR.TXT does not hold the ledger's lines";
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
  });
  if (!error.empty()) state.SkipWithError(error.c_str());
}

void BM_LedgerWalk(benchmark::State& state) {
  using namespace acc;
  const std::int64_t rows = kTransactions / kLedgerEvery;
  std::int64_t lines = 0;
  pairedWithBare(state, kLedgerAccount, rows, [&] {
    const auto t0 = Clock::now();
    const Decimal<11, 0> account = Decimal<11, 0>::fromRaw(kLedgerAccount);
    const RecPtr first = firstBilled(account, firstDay(), lastDay());
    Ledger ledger(account, lastDay());
    lines = 0;
    {
      RecordFile::ReadScope scope(TRANSACT_DAT);
      if (!ledger.start(first)) failHard("the ledger does not start");
      LedgerLine line;
      while (ledger.next(&line)) ++lines;
    }
    return msSince(t0);
  });
  if (lines != rows) state.SkipWithError("the ledger walked another number of lines");
}

void BM_Receipt(benchmark::State& state) {
  using namespace acc;
  const std::int64_t rows = kTransactions / kReceiptEvery;
  std::string error;
  pairedWithBare(state, kReceiptAccount, rows, [&] {
    Headless& io = useHeadless();
    std::filesystem::remove("PRINTER.OUT");
    ACC.ACCT_ID = Decimal<11, 0>::fromRaw(kReceiptAccount);
    if (!ACCOUNT_DAT.get(ACC_ACCT_KEY)) failHard("the receipt's account is missing");
    fromDate = firstDay();
    toDate = lastDay();
    Clock::time_point t0;
    io.key(Key::F2);
    io.then([&] { t0 = Clock::now(); });  // the message list
    io.key(Key::Enter);
    try {
      RECEIPT();
    } catch (const InputExhausted&) {
      error = "the receipt waited for a key";
    }
    const double ms = msSince(t0);
    console::install(nullptr);
    std::ifstream in("PRINTER.OUT", std::ios::binary);
    const std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (out.find("Total") == std::string::npos) error = "the receipt was not printed whole";
    return ms;
  });
  if (!error.empty()) state.SkipWithError(error.c_str());
}

BENCHMARK(BM_LedgerCard)->Iterations(21)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LedgerWalk)->Iterations(21)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Receipt)->Iterations(21)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kvt::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::AddCustomContext("sqlite", sqlite3_libversion());
  benchmark::AddCustomContext("data", kvt::bench::Office::get().path());
  benchmark::RunSpecifiedBenchmarks();
  const double build = kvt::bench::Office::get().buildSeconds();
  if (build > 0) std::printf("building the office (1,000,000 transactions): %.2f s\n", build);
  benchmark::Shutdown();
  return 0;
}
