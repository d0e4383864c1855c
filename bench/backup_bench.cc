// Backing up an office while a station works (kvt-admin backup; the snapshot is
// runtime/store/snapshot_copy.h):
//
//  BM_Backup/demo     kvt-admin backup of the demo office (kvt-admin demo), run as
//  BM_Backup/large    the program, of the demo office and of offices of 100,000
//  BM_Backup/huge     accounts and 1,000,000 transactions and of 300,000 and
//                     3,000,000, while a second station
//                     (a child process) posts payments as the payments table does
//                     (a payment added, then billed across the books files), one
//                     every ~5 ms. Figures: the backup's time, how long its snapshot
//                     held the files, and the station's postings (each from its
//                     hold to its commit): the longest one during a backup beside
//                     the median of those outside backups.
//  BM_SnapshotHeld/ahead, BM_SnapshotHeld/pages, BM_SnapshotHeld/online_backup
//                     the snapshot alone over the large office's record files, no
//                     station: how long each way of copying holds the files (ahead:
//                     copied ahead, then brought up to date, as the backup does).
//
// The offices are built once under $TMPDIR/kvt-backup-bench-XXXXXX (removed at
// exit), or under KVT_BENCH_DIR (kept, and reused by later runs). The large one
// is billing_data.h's office at that size (every transaction pending, so its books
// agree) plus the other files, empty, from kvt-admin init. A backup that fails or
// whose check finds problems reports an error; nothing else is asserted.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/billing_data.h"
#include "runtime/screen/chain.h"
#include "runtime/store/snapshot_copy.h"
#include "shared/posting.h"
#include "shared/records/all.h"

namespace kvt::bench {
namespace {

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5))];
}

// Runs a shell command; its exit status, with what it printed in *out.
int run(const std::string& command, std::string* out) {
  out->clear();
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, n);
  int st = pclose(p);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

std::string admin() { return programFolder() + "/kvt-admin"; }

enum class Size { Demo, Large, Huge };

int transactionsOf(Size size) { return size == Size::Huge ? 3'000'000 : 1'000'000; }

class Offices {
 public:
  static Offices& get() {
    static Offices o;
    return o;
  }
  const std::string& root() const { return root_.path(); }

  const std::string& office(Size size) {
    std::string& dir = size == Size::Demo ? demo_ : size == Size::Large ? large_ : huge_;
    if (!dir.empty()) return dir;
    dir = root_.path() + (size == Size::Demo ? "/demo" : size == Size::Large ? "/large" : "/huge");
    std::string out;
    if (size == Size::Demo) {
      if (!std::filesystem::exists(dir + "/ACCOUNT.DAT") && run(admin() + " demo " + dir, &out) != 0)
        failHard("kvt-admin demo: " + out);
      return dir;
    }
    if (!reusable(dir, size)) {
      std::filesystem::remove_all(dir);
      std::filesystem::create_directories(dir);
      const auto t0 = Clock::now();
      Office o;
      o.accounts = transactionsOf(size) / 10;
      o.transactions = transactionsOf(size);
      inFolder(dir, [&] { buildOffice(o); });
      buildSeconds_ += msBetween(t0, Clock::now()) / 1000;
    }
    if (run("cd " + dir + " && " + admin() + " init", &out) != 0) failHard("kvt-admin init: " + out);
    return dir;
  }
  double buildSeconds() const { return buildSeconds_; }

 private:
  Offices() : root_("kvt-backup-bench") {}
  static bool reusable(const std::string& dir, Size size) {
    if (!std::filesystem::exists(dir + "/TRANSACT.DAT")) return false;
    bool ok = false;
    inFolder(dir, [&] {
      Account acc;
      Transact tra;
      RecordFile a(acc), t(tra);
      ok = a.open() && t.open() && a.records() == transactionsOf(size) / 10 &&
           t.records() >= static_cast<std::int64_t>(transactionsOf(size));
    });
    return ok;
  }

  BenchRoot root_;
  std::string demo_, large_, huge_;
  double buildSeconds_ = 0;
};

// ---------------------------------------------------------------------------------
// The working station.

struct Posted {
  std::int64_t startNs, endNs;  // steady clock, the same in both processes
};

std::int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// The child process: posts payments in dir from the start byte on control until
// the stop byte, then writes its postings to result. Exit status 0, or 1 when a
// posting failed (the failure on stderr).
[[noreturn]] void postingStation(const std::string& dir, int control, int result) {
  Account ACC;
  Patient PAT;
  Transact TRA;
  Expense EXP;
  RecordFile ACCOUNT(ACC), PATIENT(PAT), TRANSACT(TRA), EXPENSE(EXP);
  if (chdir(dir.c_str()) != 0) _exit(1);
  for (RecordFile* file : {&ACCOUNT, &PATIENT, &TRANSACT, &EXPENSE})
    if (!file->open()) _exit(1);
  std::vector<std::int64_t> ids;
  {
    RecordFile::ReadScope scope(ACCOUNT);
    ACCOUNT.setPhysical();
    while (ACCOUNT.next() && ids.size() < 1000) ids.push_back(ACC.ACCT_ID.raw());
  }
  Posting posting({ACCOUNT, &PATIENT, TRANSACT, EXPENSE});
  std::vector<Posted> posted;
  char c;
  if (ids.empty() || read(control, &c, 1) != 1) _exit(1);
  pollfd stop{control, POLLIN, 0};
  // Dated where no generated transaction is: the unique keys hold.
  for (long n = 0;; ++n) {
    TRANSACT.clear();
    TRA.ACCT_ID = Decimal<11, 0>::fromRaw(ids[static_cast<std::size_t>(n) % ids.size()]);
    TRA.PAT_ID = Decimal<13, 0>::fromRaw(TRA.ACCT_ID.raw() * 10);
    TRA.DATE = 200000 + static_cast<Date>(n % 100000);
    TRA.TRAN = static_cast<Byte>(1 + getpid() % 9);
    TRA.TYPE = "P";
    TRA.DOC_ID = 1;
    TRA.AMOUNT = Decimal<9, 2>::fromRaw(100 + n % 900);
    if (!TRANSACT.add()) break;  // a key met: dates used up by earlier runs
    const std::int64_t t0 = nowNs();
    BillResult r = posting.billOne(TRANSACT.pointer());
    posted.push_back({t0, nowNs()});
    if (r.kind != BillResult::Billed) {
      std::fprintf(stderr, "station: %s %s\n", r.why.c_str(), r.status.text().c_str());
      _exit(1);
    }
    if (poll(&stop, 1, 5) != 0) break;
  }
  std::size_t n = posted.size();
  if (write(result, &n, sizeof n) != sizeof n) _exit(1);
  const char* p = reinterpret_cast<const char*>(posted.data());
  for (std::size_t left = n * sizeof(Posted); left > 0;) {
    ssize_t w = write(result, p, left);
    if (w <= 0) _exit(1);
    p += w;
    left -= static_cast<std::size_t>(w);
  }
  _exit(0);
}

// ---------------------------------------------------------------------------------

void BM_Backup(benchmark::State& state, Size size) {
  const std::string office = Offices::get().office(size);
  const std::string dest = Offices::get().root() + "/backup";
  int control[2], result[2];
  if (pipe2(control, O_CLOEXEC) != 0 || pipe2(result, O_CLOEXEC) != 0) return state.SkipWithError("pipe failed");
  const pid_t child = fork();  // no file of the store is open here
  if (child < 0) return state.SkipWithError("fork failed");
  if (child == 0) {
    close(control[1]);
    close(result[0]);
    postingStation(office, control[0], result[1]);
  }
  close(control[0]);
  close(result[1]);
  auto signal = [&](char c) { [[maybe_unused]] ssize_t n = write(control[1], &c, 1); };
  signal('g');
  usleep(500'000);  // postings outside any backup first

  std::vector<std::pair<std::int64_t, std::int64_t>> windows;
  std::vector<double> took, held;
  std::string wrong;
  for (auto _ : state) {
    std::filesystem::remove_all(dest);
    std::string out;
    const std::int64_t t0 = nowNs();
    const int rc = run("cd " + office + " && " + admin() + " backup " + dest, &out);
    const std::int64_t t1 = nowNs();
    windows.emplace_back(t0, t1);
    if (rc != 0 || out.find("books agree") == std::string::npos) {
      wrong = "the backup failed: " + out;
      break;
    }
    const std::size_t at = out.find("held off for ");
    if (at != std::string::npos) held.push_back(std::stod(out.substr(at + 13)));
    const double seconds = static_cast<double>(t1 - t0) / 1e9;
    took.push_back(seconds * 1000);
    state.SetIterationTime(seconds);
    usleep(300'000);
  }
  std::filesystem::remove_all(dest);
  signal('s');
  close(control[1]);
  std::size_t n = 0;
  std::vector<Posted> posted;
  if (read(result[0], &n, sizeof n) == sizeof n) {
    posted.resize(n);
    char* p = reinterpret_cast<char*>(posted.data());
    for (std::size_t left = n * sizeof(Posted); left > 0;) {
      ssize_t r = read(result[0], p, left);
      if (r <= 0) break;
      p += r;
      left -= static_cast<std::size_t>(r);
    }
  }
  close(result[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (wrong.empty() && (!WIFEXITED(status) || WEXITSTATUS(status) != 0)) wrong = "the station failed";
  if (!wrong.empty()) return state.SkipWithError(wrong.c_str());

  std::vector<double> during, outside;
  for (const Posted& p : posted) {
    bool overlaps = false;
    for (auto [a, b] : windows) overlaps = overlaps || (p.startNs < b && p.endNs > a);
    (overlaps ? during : outside).push_back(static_cast<double>(p.endNs - p.startNs) / 1e6);
  }
  state.counters["backup_ms"] = quantile(took, 0.5);
  state.counters["held_ms"] = quantile(held, 0.5);
  state.counters["held_max_ms"] = quantile(held, 1.0);
  state.counters["posting_max_ms"] = quantile(during, 1.0);
  state.counters["posting_p99_ms"] = quantile(during, 0.99);
  state.counters["postings_during"] = static_cast<double>(during.size());
  state.counters["posting_median_outside_ms"] = quantile(outside, 0.5);
  state.counters["posting_max_outside_ms"] = quantile(outside, 1.0);
}

// ahead: the copies made ahead (precopy()) before the snapshot, as the backup does.
void BM_SnapshotHeld(benchmark::State& state, SnapshotCopy::Method method, bool ahead) {
  const std::string office = Offices::get().office(Size::Large);
  const std::string dest = Offices::get().root() + "/snapshot";
  std::vector<std::string> sources, copies;
  for (const Layout* l : allLayouts()) {
    if (l->byteFile) continue;
    sources.push_back(office + "/" + l->fileName);
    copies.push_back(dest + "/" + l->fileName);
  }
  std::vector<double> held;
  std::int64_t bytes = 0;
  for (auto _ : state) {
    std::filesystem::remove_all(dest);
    std::filesystem::create_directories(dest);
    SnapshotCopy snapshot(sources);
    Status s;
    for (std::size_t i = 0; ahead && s && i < sources.size(); ++i) s = snapshot.precopy(i, copies[i]);
    if (s) s = snapshot.begin();
    for (std::size_t i = 0; s && i < sources.size(); ++i) s = snapshot.copyTo(i, copies[i], method);
    const Status ended = snapshot.end();
    if (!s || !ended) return state.SkipWithError((s ? ended : s).text().c_str());
    const double seconds = static_cast<double>(snapshot.heldFor().count()) / 1e6;
    held.push_back(seconds * 1000);
    bytes = snapshot.bytesCopied();
    state.SetIterationTime(seconds);
  }
  std::filesystem::remove_all(dest);
  state.counters["held_ms"] = quantile(held, 0.5);
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["MB/s"] = static_cast<double>(bytes) / 1e6 / (quantile(held, 0.5) / 1000);
}

BENCHMARK_CAPTURE(BM_Backup, demo, Size::Demo)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Backup, large, Size::Large)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Backup, huge, Size::Huge)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SnapshotHeld, ahead, SnapshotCopy::Method::Pages, true)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SnapshotHeld, pages, SnapshotCopy::Method::Pages, false)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SnapshotHeld, online_backup, SnapshotCopy::Method::OnlineBackup, false)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kvt::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::AddCustomContext("sqlite", sqlite3_libversion());
  benchmark::AddCustomContext("data", kvt::bench::Offices::get().root());
  benchmark::RunSpecifiedBenchmarks();
  const double build = kvt::bench::Offices::get().buildSeconds();
  if (build > 0) std::printf("building the large office (100,000 accounts, 1,000,000 transactions): %.1f s\n", build);
  benchmark::Shutdown();
  return 0;
}
