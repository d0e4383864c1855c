// Billing every pending transaction of an office of 20,000 accounts and 100,000
// pending transactions (billing_data.h; KVT_BENCH_PENDING, KVT_BENCH_BILLED and
// KVT_BENCH_ACCOUNTS set other sizes, billed history included), with the billing
// program's own procedure kvt::bil::BILL_ALL() on the headless console and its
// own files:
//
//  BM_BillAll            BILL_ALL on a fresh copy of the office, then the smallest
//                        bare SQLite program doing the same writes on another fresh
//                        copy, with as many postings per commit as BILL_ALL made;
//                        postings/s of both, their seconds and the ratio of their
//                        times. The bare program finds each next pending
//                        transaction by one seek into the status key's index. Both
//                        copies must end with the same books, which must be those
//                        the money rules give for the office's transactions.
//                        KVT_BENCH_RUNS sets the runs (3).
//  BM_FillPending        the billing table's pending list, PendingList::fill(),
//                        over the 100,000 pending transactions, beside the covering
//                        SELECT of the same four columns; and the memory one fill
//                        adds to a process.
//  BM_BillAllContended   BILL_ALL while a second station (a child process with its
//                        own RecordFile) holds ACCOUNT.DAT and rewrites one account
//                        every ~5 ms: how long each of its holds waited, and the
//                        postings per second meanwhile (--benchmark_repetitions=10
//                        for the longest wait over ten runs).
//
// Every run that writes works on its own fresh copy of the office, which is built
// once; KVT_BENCH_DIR=<dir> keeps the office and the copies of the last run there
// (kvt-admin check can be run in them). Figures are state.counters; nothing is
// asserted, but a run whose books come out wrong reports an error.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/billing_data.h"
#include "billing/billing.h"
#include "runtime/screen/console.h"
#include "runtime/screen/headless.h"
#include "runtime/screen/screen.h"
#include "shared/books.h"

namespace kvt::bench {
namespace {

using Clock = std::chrono::steady_clock;

// BillingRun's defaults, which BILL_ALL uses.
constexpr auto kBatchTime = BillingRun::kBatchTime;

double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The value at quantile q of sorted values.
double quantile(const std::vector<double>& sorted, double q) {
  if (sorted.empty()) return 0;
  return sorted[std::min(sorted.size() - 1,
                         static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5))];
}

std::string booksText(const Books& b) {
  return "charges " + std::to_string(b.charges) + ", payments " + std::to_string(b.paymentCents) + " cents, " +
         std::to_string(b.billed) + " billed, " + std::to_string(b.pending) + " pending, " + std::to_string(b.journal) +
         " journal rows";
}

// ---------------------------------------------------------------------------------
// The billing program's procedure.

void closeBillingFiles() {
  for (RecordFile* f : {&bil::ACCOUNT_DAT, &bil::PATIENT_DAT, &bil::TRANSACT_DAT, &bil::EXPENSE_DAT}) f->close();
}

struct StoreRun {
  double seconds = 0;
  std::uint32_t commits = 0;  // of TRANSACT.DAT, by its change counter
  std::string error;
};

// BILL_ALL over the office in dir, with the four files opened as KVT_BIL opens
// them and one key queued for the closing notice. started() runs just before the
// call and finished() just after it, both outside the time.
StoreRun storeBillAll(const std::string& dir, const std::function<void()>& started = {},
                      const std::function<void()>& finished = {}) {
  StoreRun r;
  const std::uint32_t before = changeCounter(dir + "/TRANSACT.DAT");
  inFolder(dir, [&] {
    for (RecordFile* f : {&bil::PATIENT_DAT, &bil::ACCOUNT_DAT})
      if (Status st = f->open(); !st) r.error = st.text();
    if (r.error.empty() && bil::openFiles() == StartUp::Failed) r.error = "TRANSACT.DAT or EXPENSE.DAT does not open";
    if (!r.error.empty()) return closeBillingFiles();
    Headless& io = useHeadless();
    std::string closing;
    io.then([&] { closing = screen().rowUtf8(24); });
    io.key(Key::Enter);
    if (started) started();
    const auto t0 = Clock::now();
    try {
      bil::BILL_ALL();
    } catch (const InputExhausted&) {
      r.error = "BILL_ALL waited for more keys than its closing notice";
    }
    r.seconds = secondsSince(t0);
    if (finished) finished();
    console::install(nullptr);
    closeBillingFiles();
    if (r.error.empty() && closing.find("All PENDING ACCOUNTS were billed") == std::string::npos)
      r.error = "BILL_ALL closed with: " + closing;
  });
  r.commits = changeCounter(dir + "/TRANSACT.DAT") - before;
  return r;
}

// ---------------------------------------------------------------------------------
// The same writes with bare SQLite: the four files attached on one connection in
// the store's journal mode and page cache, prepared statements bound per row, BEGIN IMMEDIATE, and
// a commit every perCommit postings (0: when the batch is kBatchTime old, as
// BillingRun does). No pause between the batches.
//
// Changed sets only the columns billing changes, as a program written for the job
// would. FullRows reads and rewrites whole rows, every column, as the store's get()
// and put() do: SQLite then rewrites every index entry of the row and checks every
// unique key again, changed or not (a diagnostic, see BM_BillAllBareFullRows).

enum class BareWrites { Changed, FullRows };

// The next pending transaction after pointer ?1, in record order: one seek into
// the index of TRA:S1_KEY (status, then the pointer's copy p) per record.
constexpr const char* kPendingAfter = " WHERE \"STATUS\"=' ' AND {p}>?1 ORDER BY \"STATUS\",{p} LIMIT 1";

struct BareRun {
  double seconds = 0;
  long postings = 0;
  long commits = 0;
};

BareRun bareBillAll(const std::string& dir, long perCommit, BareWrites writes) {
  const bool full = writes == BareWrites::FullRows;
  Sql b(dir + "/TRANSACT.DAT");
  for (auto [file, schema] : {std::pair{"ACCOUNT.DAT", "acc"}, {"PATIENT.DAT", "pat"}, {"EXPENSE.DAT", "exp"}}) {
    sqlite3_stmt* attach = b.prepare(std::string("ATTACH DATABASE ?1 AS ") + schema);
    const std::string path = dir + "/" + file;
    sqlite3_bind_text(attach, 1, path.c_str(), -1, SQLITE_TRANSIENT);
    b.run(attach);
  }
  for (const char* schema : {"main", "acc", "pat", "exp"}) {
    b.exec(std::string("PRAGMA ") + schema + ".journal_mode=TRUNCATE");
    b.exec(std::string("PRAGMA ") + schema + ".synchronous=FULL");
    b.exec(std::string("PRAGMA ") + schema + ".cache_size=-32768");  // the store's page cache
  }
  sqlite3_stmt *next, *account, *putAccount, *patient, *putPatient, *billed;
  if (full) {
    next = b.prepare(selectSql<Transact>("main") + schemaSql(kPendingAfter));
    account = b.prepare(selectSql<Account>("acc") + " WHERE \"ACCT_ID\"=?1");
    putAccount = b.prepare(updateSql<Account>("acc"));
    patient = b.prepare(selectSql<Patient>("pat") + " WHERE \"PAT_ID\"=?1");
    putPatient = b.prepare(updateSql<Patient>("pat"));
    billed = b.prepare(updateSql<Transact>("main"));
  } else {
    next = b.prepare(schemaSql(
        "SELECT {ptr},\"ACCT_ID\",\"PAT_ID\",\"DOC_ID\",\"DATE\",\"TYPE\",\"STATUS\",\"AMOUNT\" FROM main.{rec}" +
        std::string(kPendingAfter)));
    account = b.prepare(
        schemaSql("SELECT {ptr},\"CHARGES\",\"PAYMENTS\",\"LAST\",\"FIRST\" FROM acc.{rec} WHERE \"ACCT_ID\"=?1"));
    putAccount = b.prepare(schemaSql("UPDATE acc.{rec} SET \"CHARGES\"=?1,\"PAYMENTS\"=?2 WHERE {ptr}=?3"));
    patient = b.prepare(schemaSql("SELECT {ptr},\"APPT_DATE\" FROM pat.{rec} WHERE \"PAT_ID\"=?1"));
    putPatient = b.prepare(schemaSql("UPDATE pat.{rec} SET \"LAST_APPT\"=?1,\"APPT_DATE\"=?2 WHERE {ptr}=?3"));
    billed = b.prepare(schemaSql("UPDATE main.{rec} SET \"STATUS\"='*' WHERE {ptr}=?1"));
  }
  sqlite3_stmt* journal =
      b.prepare(schemaSql("INSERT INTO exp.{rec}(\"DOC_ID\",\"DATE\",\"TYPE\",\"EXPENSE\",\"AMOUNT\",\"DESCR\") "
                          "VALUES(?1,?2,?3,?4,?5,?6)"));
  sqlite3_stmt* begin = b.prepare("BEGIN IMMEDIATE");
  sqlite3_stmt* commit = b.prepare("COMMIT");

  BareRun r;
  Transact tra;  // FullRows: the whole rows
  Account acc;   // Changed: only the account's name and number, for the journal
  Patient pat;
  Expense exp;
  Expense::layout().clear(&exp);
  std::int64_t ptr = 0;
  long inBatch = 0;
  Clock::time_point batchStart;
  const auto t0 = Clock::now();
  for (;;) {
    sqlite3_bind_int64(next, 1, ptr);
    if (!b.row(next)) break;
    std::int64_t acctId, patId, amount;
    int doc, date;
    char type;
    bool pending;
    if (full) {
      ptr = readRecord(next, tra);
      acctId = tra.ACCT_ID.raw(), patId = tra.PAT_ID.raw(), amount = tra.AMOUNT.raw();
      doc = tra.DOC_ID, date = tra.DATE, type = tra.TYPE[0], pending = tra.STATUS.blank();
    } else {
      ptr = sqlite3_column_int64(next, 0);
      acctId = sqlite3_column_int64(next, 1);
      patId = sqlite3_column_int64(next, 2);
      doc = sqlite3_column_int(next, 3);
      date = sqlite3_column_int(next, 4);
      type = static_cast<char>(sqlite3_column_text(next, 5)[0]);
      pending = sqlite3_column_text(next, 6)[0] == ' ';
      amount = sqlite3_column_int64(next, 7);
    }
    sqlite3_reset(next);
    if (!pending || (type != 'C' && type != 'P' && type != 'A')) continue;

    if (inBatch == 0) {
      b.run(begin);
      batchStart = Clock::now();
    }
    sqlite3_bind_int64(account, 1, acctId);
    const bool haveAccount = b.row(account);
    if (haveAccount) {
      std::int64_t accPtr, charges, payments;
      if (full) {
        accPtr = readRecord(account, acc);
        charges = acc.CHARGES.raw(), payments = acc.PAYMENTS.raw();
      } else {
        accPtr = sqlite3_column_int64(account, 0);
        charges = sqlite3_column_int64(account, 1);
        payments = sqlite3_column_int64(account, 2);
        acc.ACCT_ID = acctId;
        acc.LAST = reinterpret_cast<const char*>(sqlite3_column_text(account, 3));
        acc.FIRST = reinterpret_cast<const char*>(sqlite3_column_text(account, 4));
      }
      sqlite3_reset(account);
      if (type == 'C') charges += amount / 100;
      else payments += type == 'P' ? amount : -amount;
      if (full) {
        acc.CHARGES = decltype(acc.CHARGES)::fromRaw(charges);
        acc.PAYMENTS = decltype(acc.PAYMENTS)::fromRaw(payments);
        bindRecord(putAccount, acc);
        sqlite3_bind_int64(putAccount, columnCount<Account>() + 1, accPtr);
      } else {
        sqlite3_bind_int64(putAccount, 1, charges);
        sqlite3_bind_int64(putAccount, 2, payments);
        sqlite3_bind_int64(putAccount, 3, accPtr);
      }
      b.run(putAccount);
    }
    if (type == 'C') {
      sqlite3_bind_int64(patient, 1, patId);
      if (b.row(patient)) {
        const std::int64_t patPtr = full ? readRecord(patient, pat) : sqlite3_column_int64(patient, 0);
        const int appt = full ? pat.APPT_DATE : sqlite3_column_int(patient, 1);
        sqlite3_reset(patient);
        if (full) {
          pat.LAST_APPT = date;
          pat.APPT_DATE = appt <= date ? 0 : appt;
          bindRecord(putPatient, pat);
          sqlite3_bind_int64(putPatient, columnCount<Patient>() + 1, patPtr);
        } else {
          sqlite3_bind_int(putPatient, 1, date);
          sqlite3_bind_int(putPatient, 2, appt <= date ? 0 : appt);
          sqlite3_bind_int64(putPatient, 3, patPtr);
        }
        b.run(putPatient);
      }
    }
    if (full) {
      tra.STATUS = "*";
      bindRecord(billed, tra);
      sqlite3_bind_int64(billed, columnCount<Transact>() + 1, ptr);
    } else {
      sqlite3_bind_int64(billed, 1, ptr);
    }
    b.run(billed);
    if (type != 'C') {
      exp.TYPE = type == 'P' ? "P" : "A";
      exp.EXPENSE = type == 'P' ? "PAYMENT " : "ADJUST. ";
      exp.DESCR = haveAccount ? journalDescription(acc) : Str<40>();
      sqlite3_bind_int(journal, 1, doc);
      sqlite3_bind_int(journal, 2, date);
      sqlite3_bind_text(journal, 3, exp.TYPE.v, 1, SQLITE_STATIC);
      sqlite3_bind_text(journal, 4, exp.EXPENSE.v, 8, SQLITE_STATIC);
      sqlite3_bind_int64(journal, 5, amount);
      sqlite3_bind_text(journal, 6, exp.DESCR.v, 40, SQLITE_STATIC);
      b.run(journal);
    }
    ++r.postings;
    ++inBatch;
    if (perCommit > 0 ? inBatch >= perCommit : Clock::now() - batchStart >= kBatchTime) {
      b.run(commit);
      ++r.commits;
      inBatch = 0;
    }
  }
  if (inBatch > 0) {
    b.run(commit);
    ++r.commits;
  }
  r.seconds = secondsSince(t0);
  return r;
}

// ---------------------------------------------------------------------------------
// BILL_ALL beside the bare program.

// Postings per commit of the last BILL_ALL run, for the diagnostic below.
long gStorePerCommit = 0;

void BM_BillAll(benchmark::State& state) {
  OfficeDirs& dirs = OfficeDirs::get();
  const Books expected = expectedBooks(dirs.source());
  std::vector<double> storeRate, bareRate, ratio, storeCommits, bareCommits, perCommitUsed, storeSeconds, bareSeconds,
      speed;
  long lastPerCommit = 0;
  int run = 0;
  for (auto _ : state) {
    // The sides take turns going first. The bare side commits as often as
    // BILL_ALL did: in this run when it goes second, in the run before when first.
    const bool bareFirst = run++ % 2 == 1;
    BareRun b;
    std::uint32_t bareFileCommits = 0;
    Books bareBooks;
    auto bare = [&](long perCommit) {
      const std::string bareDir = dirs.freshCopy("bare");
      const std::uint32_t c0 = changeCounter(bareDir + "/TRANSACT.DAT");
      b = bareBillAll(bareDir, perCommit, BareWrites::Changed);
      bareFileCommits = changeCounter(bareDir + "/TRANSACT.DAT") - c0;
      bareBooks = readBooks(bareDir);
    };
    if (bareFirst) bare(lastPerCommit);
    const std::string storeDir = dirs.freshCopy("store");
    const StoreRun s = storeBillAll(storeDir);
    if (!s.error.empty()) {
      state.SkipWithError(s.error.c_str());
      return;
    }
    const Books storeBooks = readBooks(storeDir);
    const std::int64_t postings = storeBooks.billed - dirs.office().billed;
    const long perCommit = s.commits > 0 ? std::max(1L, std::lround(static_cast<double>(postings) / s.commits)) : 1L;
    if (!bareFirst) bare(perCommit);
    lastPerCommit = perCommit;

    std::string wrong;
    if (storeBooks != bareBooks)
      wrong = "store and bare books differ: store " + booksText(storeBooks) + "; bare " + booksText(bareBooks);
    else if (storeBooks != expected)
      wrong = "the books are not the expected ones: " + booksText(storeBooks) + "; expected " + booksText(expected);
    else if (bareFileCommits != b.commits) wrong = "the change counter does not count the commits";
    if (!wrong.empty()) {
      state.SkipWithError(wrong.c_str());
      return;
    }
    state.SetIterationTime(s.seconds);
    std::fprintf(stderr, "BM_BillAll run %d (%s first): store %.3f s, bare %.3f s, bare/store %.3f\n", run,
                 bareFirst ? "bare" : "store", s.seconds, b.seconds, b.seconds / s.seconds);
    storeRate.push_back(static_cast<double>(postings) / s.seconds);
    bareRate.push_back(static_cast<double>(b.postings) / b.seconds);
    ratio.push_back(s.seconds / b.seconds);
    speed.push_back(b.seconds / s.seconds);
    storeCommits.push_back(s.commits);
    bareCommits.push_back(static_cast<double>(b.commits));
    perCommitUsed.push_back(static_cast<double>(perCommit));
    gStorePerCommit = perCommit;
    state.counters["postings"] = static_cast<double>(postings);
    storeSeconds.push_back(s.seconds);
    bareSeconds.push_back(b.seconds);
  }
  state.counters["store_postings/s"] = median(storeRate);
  state.counters["store_s"] = median(storeSeconds);
  state.counters["bare_s"] = median(bareSeconds);
  state.counters["bare_postings/s"] = median(bareRate);
  state.counters["ratio"] = median(ratio);
  state.counters["bare/store"] = median(speed);  // the store's speed as a share of the bare program's
  state.counters["store_commits"] = median(storeCommits);
  state.counters["bare_commits"] = median(bareCommits);
  state.counters["postings/commit"] = median(perCommitUsed);
}

// The bare program writing whole rows as the store does, beside the same program
// writing only the changed columns, each on a fresh copy, with the postings per
// commit of the last BM_BillAll run (or BillingRun's batches without one).
// Registered with KVT_BENCH_FULL_ROWS=1 only: it adds about a minute.
void BM_BillAllBareFullRows(benchmark::State& state) {
  OfficeDirs& dirs = OfficeDirs::get();
  const Books expected = expectedBooks(dirs.source());
  std::vector<double> fullRate, changedRate, ratio;
  for (auto _ : state) {
    BareRun run[2];
    for (BareWrites w : {BareWrites::FullRows, BareWrites::Changed}) {
      const std::string dir = dirs.freshCopy(w == BareWrites::FullRows ? "bare-full-rows" : "bare");
      run[w == BareWrites::Changed] = bareBillAll(dir, gStorePerCommit, w);
      if (const Books books = readBooks(dir); books != expected) {
        const std::string wrong = "the books are not the expected ones: " + booksText(books);
        return state.SkipWithError(wrong.c_str());
      }
    }
    state.SetIterationTime(run[0].seconds);
    fullRate.push_back(static_cast<double>(run[0].postings) / run[0].seconds);
    changedRate.push_back(static_cast<double>(run[1].postings) / run[1].seconds);
    ratio.push_back(run[0].seconds / run[1].seconds);
    state.counters["commits"] = static_cast<double>(run[0].commits);
  }
  state.counters["postings/commit"] = static_cast<double>(gStorePerCommit);
  state.counters["full_rows_postings/s"] = median(fullRate);
  state.counters["changed_postings/s"] = median(changedRate);
  state.counters["ratio"] = median(ratio);
}

// ---------------------------------------------------------------------------------
// The pending table.

// The plain SQLite way to the same list: the covering SELECT of the four columns
// from TRA:BILL_KEY's index, stepped into a vector of entries, on a connection
// with the store's page cache.
class BarePending {
 public:
  explicit BarePending(const std::string& path) : sql_(path) {
    sql_.exec("PRAGMA cache_size=-" + std::to_string(kStoreCacheKiB));
    select_ = sql_.prepare(schemaSql(
        "SELECT {ptr},\"STATUS\",\"ACCT_ID\",\"DATE\" FROM {rec} WHERE \"STATUS\"=' ' ORDER BY \"ACCT_ID\",\"DATE\""));
  }
  std::size_t fill() {
    entries_.clear();
    entries_.shrink_to_fit();
    while (sql_.row(select_)) {
      bil::PendingEntry e;
      e.PTR = static_cast<RecPtr>(sqlite3_column_int64(select_, 0));
      e.ACCT_ID = Decimal<11, 0>::fromRaw(sqlite3_column_int64(select_, 2));
      e.DATE = sqlite3_column_int(select_, 3);
      entries_.push_back(e);
    }
    return entries_.size();
  }

 private:
  Sql sql_;
  sqlite3_stmt* select_;
  std::vector<bil::PendingEntry> entries_;
};

// A figure of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when missing.
long statusKb(const std::string& name) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(name + ":", 0) == 0) return std::atol(line.c_str() + name.size() + 1);
  return -1;
}

// The memory one fill adds to a process, in MB: in a child that opens
// TRANSACT.DAT in dir, its peak resident size during one fill (the peak reset
// just before it) less its resident size before.
// REQUIRES: TRANSACT_DAT closed (no connection crosses the fork).
double fillMemoryMb(const std::string& dir) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (chdir(dir.c_str()) != 0 || !bil::TRANSACT_DAT.open()) _exit(1);
    { std::ofstream("/proc/self/clear_refs") << "5"; }  // the peak starts at the present size
    const long before = statusKb("VmRSS");
    long peak = -1;
    {
      bil::PendingList list;
      list.fill();
      peak = statusKb("VmHWM");
    }
    const double mb = before < 0 || peak < 0 ? -1 : static_cast<double>(peak - before) / 1024.0;
    if (write(fds[1], &mb, sizeof mb) != sizeof mb) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  double mb = -1;
  if (read(fds[0], &mb, sizeof mb) != sizeof mb) mb = -1;
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return mb;
}

// PendingList::fill() and the covering SELECT in turn, the first of them in turn.
void BM_FillPending(benchmark::State& state) {
  OfficeDirs& dirs = OfficeDirs::get();
  std::vector<double> ms, bareMs, ratios;
  std::size_t entries = 0, bareEntries = 0;
  std::string error;
  const double memoryMb = fillMemoryMb(dirs.source());
  inFolder(dirs.source(), [&] {
    if (Status st = bil::TRANSACT_DAT.open(); !st) {
      error = st.text();
      return;
    }
    useHeadless();
    BarePending bare(dirs.source() + "/TRANSACT.DAT");
    bil::PendingList list;
    bool storeFirst = true;
    for (auto _ : state) {
      double s = 0, b = 0;
      auto store = [&] {
        const auto t0 = Clock::now();
        list.fill();
        s = secondsSince(t0);
        entries = list.size();
        list.clear();
      };
      auto plain = [&] {
        const auto t0 = Clock::now();
        bareEntries = bare.fill();
        b = secondsSince(t0);
      };
      if (storeFirst) store(), plain();
      else plain(), store();
      storeFirst = !storeFirst;
      state.SetIterationTime(s);
      ms.push_back(s * 1e3);
      bareMs.push_back(b * 1e3);
      ratios.push_back(s / b);
    }
    console::install(nullptr);
    closeBillingFiles();
  });
  if (!error.empty()) return state.SkipWithError(error.c_str());
  if (entries != static_cast<std::size_t>(dirs.office().transactions) || bareEntries != entries)
    return state.SkipWithError(
        ("the pending list holds " + std::to_string(entries) + " entries, the SELECT " + std::to_string(bareEntries))
            .c_str());
  state.counters["entries"] = static_cast<double>(entries);
  state.counters["median_ms"] = median(ms);
  state.counters["bare_ms"] = median(bareMs);
  state.counters["ratio"] = median(ratios);
  state.counters["entries/s"] = static_cast<double>(entries) / (median(ms) / 1e3);
  state.counters["fill_mb"] = memoryMb;
}

// ---------------------------------------------------------------------------------
// A second station while BILL_ALL runs.

struct HoldFigures {
  long holds = 0;                             // holds made (and the account rewritten)
  long failures = 0;                          // holds or writes that failed; -1: the station did not start
  long waited = 0;                            // holds that waited more than 1 ms
  double maxMs = 0, p99Ms = 0, medianMs = 0;  // waits for the hold
  double maxHeldMs = 0;                       // hold, read and write, at most
};

// The child process: opens ACCOUNT.DAT of dir with a RecordFile of its own, waits
// for the start byte on control, then until the stop byte (or the end of the pipe)
// holds the file, reads one account and writes it back changed (ACC:ZIP4, outside
// the totals), pausing ~5 ms between holds.
HoldFigures secondStation(const std::string& dir, int control) {
  HoldFigures f;
  Account acc;
  RecordFile file(acc);
  std::vector<std::int64_t> ids;
  if (chdir(dir.c_str()) != 0 || !file.open()) {
    f.failures = -1;
    return f;
  }
  {
    RecordFile::ReadScope scope(file);
    file.setPhysical();
    while (file.next() && ids.size() < 1000) ids.push_back(acc.ACCT_ID.raw());
  }
  char c;
  if (ids.empty() || read(control, &c, 1) != 1) {
    f.failures = -1;
    return f;
  }
  std::vector<double> waits;
  pollfd stop{control, POLLIN, 0};
  for (long k = 0;; ++k) {
    const auto t0 = Clock::now();
    const bool held = static_cast<bool>(file.hold());
    const double wait = secondsSince(t0) * 1e3;
    bool ok = held;
    if (held) {
      acc.ACCT_ID = ids[static_cast<std::size_t>(k) % ids.size()];
      if (file.get(ACC_ACCT_KEY)) {
        acc.ZIP4 = static_cast<Long>(k % 10000);
        ok = static_cast<bool>(file.put());
      } else {
        file.release();
        ok = false;
      }
    }
    f.maxHeldMs = std::max(f.maxHeldMs, secondsSince(t0) * 1e3);
    waits.push_back(wait);
    if (ok) ++f.holds;
    else ++f.failures;
    if (wait > 1.0) ++f.waited;
    if (poll(&stop, 1, 5) != 0) break;
  }
  std::sort(waits.begin(), waits.end());
  f.maxMs = waits.back();
  f.p99Ms = quantile(waits, 0.99);
  f.medianMs = quantile(waits, 0.5);
  return f;
}

void BM_BillAllContended(benchmark::State& state) {
  OfficeDirs& dirs = OfficeDirs::get();
  const Books expected = expectedBooks(dirs.source());
  std::vector<double> rate, maxMs, p99Ms, medianMs, holds, waited, maxHeld;
  for (auto _ : state) {
    const std::string dir = dirs.freshCopy("contended");
    int control[2], result[2];
    if (pipe2(control, O_CLOEXEC) != 0 || pipe2(result, O_CLOEXEC) != 0) return state.SkipWithError("pipe failed");
    // No file of the store is open here: the child shares no connection.
    const pid_t child = fork();
    if (child < 0) return state.SkipWithError("fork failed");
    if (child == 0) {
      close(control[1]);
      close(result[0]);
      const HoldFigures f = secondStation(dir, control[0]);
      [[maybe_unused]] ssize_t n = write(result[1], &f, sizeof f);
      _exit(0);
    }
    close(control[0]);
    close(result[1]);
    auto signal = [&](char c) { [[maybe_unused]] ssize_t n = write(control[1], &c, 1); };
    const StoreRun s = storeBillAll(
        dir, [&] { signal('g'); }, [&] { signal('s'); });
    close(control[1]);
    HoldFigures f;
    std::size_t got = 0;
    while (got < sizeof f) {
      const ssize_t n = read(result[0], reinterpret_cast<char*>(&f) + got, sizeof f - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    close(result[0]);
    waitpid(child, nullptr, 0);

    std::string wrong = s.error;
    if (wrong.empty() && (got != sizeof f || f.failures < 0)) wrong = "the second station did not run";
    if (wrong.empty() && f.failures > 0) wrong = std::to_string(f.failures) + " holds of the second station failed";
    const Books books = readBooks(dir);
    if (wrong.empty() && books != expected)
      wrong = "the books are not the expected ones: " + booksText(books) + "; expected " + booksText(expected);
    if (!wrong.empty()) return state.SkipWithError(wrong.c_str());
    state.SetIterationTime(s.seconds);
    rate.push_back(static_cast<double>(books.billed - dirs.office().billed) / s.seconds);
    maxMs.push_back(f.maxMs);
    p99Ms.push_back(f.p99Ms);
    medianMs.push_back(f.medianMs);
    holds.push_back(static_cast<double>(f.holds));
    waited.push_back(static_cast<double>(f.waited) / static_cast<double>(std::max(1L, f.holds)));
    maxHeld.push_back(f.maxHeldMs);
  }
  state.counters["postings/s"] = median(rate);
  state.counters["holds"] = median(holds);
  state.counters["wait_max_ms"] = median(maxMs);
  state.counters["wait_p99_ms"] = median(p99Ms);
  state.counters["wait_median_ms"] = median(medianMs);
  state.counters["waited_share"] = median(waited);
  state.counters["held_max_ms"] = median(maxHeld);
}

BENCHMARK(BM_FillPending)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BillAllContended)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kvt::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::AddCustomContext("sqlite", sqlite3_libversion());
  benchmark::AddCustomContext("data", kvt::bench::OfficeDirs::get().source());
  // KVT_BENCH_RUNS: runs of BM_BillAll (3 unless given).
  const char* runs = std::getenv("KVT_BENCH_RUNS");
  benchmark::RegisterBenchmark("BM_BillAll", kvt::bench::BM_BillAll)
      ->Iterations(runs && std::atoi(runs) > 0 ? std::atoi(runs) : 3)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  if (const char* v = std::getenv("KVT_BENCH_FULL_ROWS"); v && std::string(v) == "1")
    benchmark::RegisterBenchmark("BM_BillAllBareFullRows", kvt::bench::BM_BillAllBareFullRows)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  const double build = kvt::bench::OfficeDirs::get().buildSeconds();
  const kvt::bench::Office& o = kvt::bench::OfficeDirs::get().office();
  if (build > 0)
    std::printf("building the office (%d accounts, %d pending after %d billed transactions): %.2f s\n", o.accounts,
                o.transactions, o.billed, build);
  benchmark::Shutdown();
  return 0;
}
