// Benchmarks of the keyed record store on TRANSACT.DAT, each operation beside the
// same work done by bare prepared SQLite statements on the same file in the same
// journal mode: BM_<Operation>/store/<records> and BM_<Operation>/bare/<records>,
// and BM_<Operation>/paired/<records> running both in turn for a steadier ratio.
// The figure that matters is the ratio of the two. Reads walk TRA_BILL_KEY
// (STATUS, ACCT_ID, DATE with duplicates); adds write pending transactions.
// The data files are built once per size (bench_data.h) and removed at exit;
// KVT_BENCH_DIR=<dir> keeps them there and reuses them on the next run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "bench/bench_data.h"

namespace kvt::bench {
namespace {

constexpr int kPage = 16;              // records of one page fill
constexpr int kAdds = 200;             // single adds timed: a few ms each at synchronous FULL
constexpr int kAddChunk = 5;           // single adds per side in turn when paired
constexpr int kBatch = 1000;           // adds in one transaction
constexpr int kBatches = 10;           // transactions of kBatch adds timed
constexpr std::size_t kProbes = 4096;  // random key values for the seeks

const std::string kOrder = schemaSql("\"STATUS\",\"ACCT_ID\",\"DATE\",{p}");
const std::string kOrderDesc = schemaSql("\"STATUS\" DESC,\"ACCT_ID\" DESC,\"DATE\" DESC,{p} DESC");
const std::string kSelect = "SELECT " + kColumns + " FROM " + sqlite::table();

// A key value of TRA_BILL_KEY to seek to.
struct Probe {
  char status;
  std::int64_t account;
  Date date;
};

// One data file with the store and the bare connection open on it.
struct Sized {
  Sized(std::int64_t n, std::string folder) : shape(Shape::of(n)), dir(std::move(folder)), file(rec) {
    inFolder(dir, [&] {
      if (Status s = file.open(); !s) failHard("cannot open TRANSACT.DAT: " + s.text());
    });
    bare = std::make_unique<Bare>(dir + "/TRANSACT.DAT");
    const std::string page = " LIMIT " + std::to_string(kPage);
    walkAsc = bare->prepare(kSelect + " ORDER BY " + kOrder);
    walkDesc = bare->prepare(kSelect + " ORDER BY " + kOrderDesc);
    pageFirst = bare->prepare(kSelect + " ORDER BY " + kOrder + page);
    pageLast = bare->prepare(kSelect + " ORDER BY " + kOrderDesc + page);
    pageAfter = bare->prepare(kSelect + " WHERE (" + kOrder + ")>(?1,?2,?3,?4) ORDER BY " + kOrder + page);
    pageBefore = bare->prepare(kSelect + " WHERE (" + kOrder + ")<(?1,?2,?3,?4) ORDER BY " + kOrderDesc + page);
    nextGe =
        bare->prepare(kSelect + " WHERE (\"STATUS\",\"ACCT_ID\",\"DATE\")>=(?1,?2,?3) ORDER BY " + kOrder + " LIMIT 1");
    atOffset = bare->prepare(kSelect + " ORDER BY " + kOrder + " LIMIT 1 OFFSET ?1");
    countLt = bare->prepare("SELECT count(*) FROM " + sqlite::table() + " WHERE (" + kOrder + ")<(?1,?2,?3,?4)");
    const std::string count = "(SELECT count(*) FROM " + sqlite::table() + " WHERE ";
    countSplit = bare->prepare("SELECT " + count + "\"STATUS\"<?1)+" + count + "\"STATUS\"=?1 AND \"ACCT_ID\"<?2)+" +
                               count + "\"STATUS\"=?1 AND \"ACCT_ID\"=?2 AND \"DATE\"<?3)+" + count +
                               schemaSql("\"STATUS\"=?1 AND \"ACCT_ID\"=?2 AND \"DATE\"=?3 AND {p}<?4)"));
    insert = bare->prepare(kInsert);
    beginImmediate = bare->prepare("BEGIN IMMEDIATE");
    commit = bare->prepare("COMMIT");

    std::mt19937_64 rng(42);
    for (std::size_t i = 0; i < kProbes; ++i) {
      bool pending = static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(shape.records)) < shape.pending;
      probes.push_back({pending ? ' ' : '*',
                        1 + static_cast<std::int64_t>(rng() % static_cast<unsigned>(shape.accounts)),
                        shape.first + static_cast<Date>(rng() % static_cast<unsigned>(shape.days))});
    }
  }

  Shape shape;
  std::string dir;
  Transact rec;  // the store's record buffer
  RecordFile file;
  std::unique_ptr<Bare> bare;
  Transact bareRec;  // where the bare reads copy their rows
  sqlite3_stmt *walkAsc, *walkDesc, *pageFirst, *pageLast, *pageAfter, *pageBefore, *nextGe, *atOffset, *countLt,
      *countSplit, *insert, *beginImmediate, *commit;
  std::vector<Probe> probes;
  std::mt19937_64 rng{7};
};

// The file of n records for reads: never written.
Sized& sized(std::int64_t n) {
  static std::map<std::int64_t, std::unique_ptr<Sized>> all;
  auto& s = all[n];
  if (!s) s = std::make_unique<Sized>(n, DataDir::get().folder(n));
  return *s;
}

// A fresh copy of the file of n records for one run of a write benchmark, so that
// the reads, and the writes of the other side, never meet its records.
Sized& writable(std::int64_t n) {
  static std::map<std::int64_t, std::unique_ptr<Sized>> all;
  auto& s = all[n];
  s.reset();
  std::string dir = DataDir::get().folder(n) + "-written";
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(DataDir::get().folder(n) + "/TRANSACT.DAT", dir + "/TRANSACT.DAT",
                             std::filesystem::copy_options::overwrite_existing);
  // The copy on disk now, or the first commit's fsync would write all of it.
  int fd = ::open((dir + "/TRANSACT.DAT").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || fsync(fd) != 0) failHard("cannot sync the copy in " + dir);
  ::close(fd);
  s = std::make_unique<Sized>(n, dir);
  return *s;
}

// ---------------------------------------------------------------------------------
// The two sides, with the same operations: walk() one record at a time, page()
// of kPage records from the last one read, seek(), position(), add().

// The store. A Scoped walk reads inside one ReadScope, kept from start() on;
// otherwise every read is on its own (and a page is one scope of its own).
template <bool Scoped>
class Store {
 public:
  explicit Store(Sized& d) : d_(d), f_(d.file) {}

  void start(bool forward) {
    if (Scoped && !scope_) scope_.emplace(f_);
    forward ? f_.set(TRA_BILL_KEY) : f_.setEnd(TRA_BILL_KEY);
  }
  bool walk(bool forward) { return static_cast<bool>(forward ? f_.next() : f_.previous()); }
  // The next kPage records in one scope; after the last record, the next page
  // starts over.
  void page(bool forward) {
    RecordFile::ReadScope scope(f_);
    for (int i = 0; i < kPage; ++i) {
      if (!walk(forward)) {
        start(forward);
        return;
      }
      last_ = f_.pointer();
    }
  }
  bool seek(const Probe& p) {
    d_.rec.STATUS = std::string_view(&p.status, 1);
    d_.rec.ACCT_ID = decltype(d_.rec.ACCT_ID)::fromRaw(p.account);
    d_.rec.DATE = p.date;
    f_.setValue(TRA_BILL_KEY);
    return static_cast<bool>(f_.next());
  }
  bool goToPosition(std::int64_t pos) { return static_cast<bool>(f_.getPosition(TRA_BILL_KEY, pos)); }
  std::int64_t position() {
    std::int64_t pos = 0;
    if (Status s = f_.position(TRA_BILL_KEY, &pos); !s) failHard("position: " + s.text());
    return pos;
  }
  std::int64_t pointer() const { return f_.pointer(); }
  std::int64_t lastOfPage() const { return last_; }
  void add() {
    freshRecord(&d_.rec, d_.shape, d_.rng);
    if (Status s = f_.add(); !s) failHard("add: " + s.text());
  }
  void addBatch(int n) {
    Transaction t{&f_};
    if (Status s = t.begin(); !s) failHard("begin: " + s.text());
    for (int i = 0; i < n; ++i) add();
    if (Status s = t.commit(); !s) failHard("commit: " + s.text());
  }

 private:
  Sized& d_;
  RecordFile& f_;
  std::optional<RecordFile::ReadScope> scope_;
  std::int64_t last_ = 0;
};
using StoreSide = Store<false>;

// Bare SQLite as a plain program would read: a walk is one SELECT ... ORDER BY
// stepped once per record, a page one LIMIT query from the last row read.
class BareSide {
 public:
  explicit BareSide(Sized& d) : d_(d) {}
  // A walk left standing would keep its read transaction open, and every later
  // statement of the connection would run inside it.
  ~BareSide() {
    if (walking_) sqlite3_reset(walking_);
  }
  BareSide(const BareSide&) = delete;
  BareSide& operator=(const BareSide&) = delete;
  Sized& sized() const { return d_; }

  void start(bool forward) {
    sqlite3_reset(d_.walkAsc);
    sqlite3_reset(d_.walkDesc);
    walking_ = forward ? d_.walkAsc : d_.walkDesc;
    started_ = false;
  }
  bool walk(bool) {
    if (sqlite3_step(walking_) != SQLITE_ROW) {
      sqlite3_reset(walking_);
      return false;
    }
    take(walking_);
    return true;
  }
  void page(bool forward) {
    sqlite3_stmt* s = forward ? d_.pageFirst : d_.pageLast;
    if (started_) {
      s = forward ? d_.pageAfter : d_.pageBefore;
      bindLast(s);
    }
    int rows = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
      take(s);
      ++rows;
    }
    sqlite3_reset(s);
    if (rows < kPage) started_ = false;
    last_ = ptr_;
  }
  bool seek(const Probe& p) {
    sqlite3_stmt* s = d_.nextGe;
    sqlite3_bind_text(s, 1, &p.status, 1, SQLITE_STATIC);
    sqlite3_bind_int64(s, 2, p.account);
    sqlite3_bind_int64(s, 3, p.date);
    return readOne(s);
  }
  bool goToPosition(std::int64_t pos) {
    sqlite3_bind_int64(d_.atOffset, 1, pos - 1);
    return readOne(d_.atOffset);
  }
  // Counts the records before the last row read.
  std::int64_t position() { return countBefore(d_.countLt); }
  std::int64_t pointer() const { return ptr_; }
  std::int64_t lastOfPage() const { return last_; }
  void add() {
    d_.bare->run(d_.beginImmediate);
    insertOne();
    d_.bare->run(d_.commit);
  }
  void addBatch(int n) {
    d_.bare->run(d_.beginImmediate);
    for (int i = 0; i < n; ++i) insertOne();
    d_.bare->run(d_.commit);
  }

 protected:
  std::int64_t countBefore(sqlite3_stmt* s) {
    bindLast(s);
    if (sqlite3_step(s) != SQLITE_ROW) failHard("count: " + std::string(sqlite3_errmsg(d_.bare->db())));
    std::int64_t n = sqlite3_column_int64(s, 0);
    sqlite3_reset(s);
    return n + 1;
  }

 private:
  // The row the statement stands on, copied; its key is the next bound one.
  void take(sqlite3_stmt* s) {
    ptr_ = readRow(s, &d_.bareRec);
    status_ = d_.bareRec.STATUS[0];
    account_ = d_.bareRec.ACCT_ID.raw();
    date_ = d_.bareRec.DATE;
    started_ = true;
  }
  // Copied (SQLITE_TRANSIENT): take() changes the status while a page steps.
  void bindLast(sqlite3_stmt* s) {
    sqlite3_bind_text(s, 1, &status_, 1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(s, 2, account_);
    sqlite3_bind_int64(s, 3, date_);
    sqlite3_bind_int64(s, 4, ptr_);
  }
  bool readOne(sqlite3_stmt* s) {
    const bool found = sqlite3_step(s) == SQLITE_ROW;
    if (found) take(s);
    sqlite3_reset(s);
    return found;
  }
  void insertOne() {
    freshRecord(&d_.bareRec, d_.shape, d_.rng);
    bindRow(d_.insert, d_.bareRec);
    d_.bare->run(d_.insert);
  }

  Sized& d_;
  sqlite3_stmt* walking_ = nullptr;
  bool started_ = false;
  char status_ = ' ';
  std::int64_t account_ = 0, date_ = 0, ptr_ = 0, last_ = 0;
};

// The count of position() as a sum of plain index ranges, one per key component
// (an equality prefix and one strict bound): SQLite re-tests a row-value bound on
// every row it counts, and these it need not.
class BareSplitCount : public BareSide {
 public:
  using BareSide::BareSide;
  std::int64_t position() { return countBefore(sized().countSplit); }
};

// Both sides must read the same records in the same order, or the comparison
// means nothing: the walks (also outside a scope) and the pages, both ways.
bool sameOrder(Sized& d) {
  auto sameWalk = [&d](auto store, bool forward) {
    BareSide b(d);
    store.start(forward);
    b.start(forward);
    for (int i = 0; i < 2000; ++i) {
      bool x = store.walk(forward), y = b.walk(forward);
      if (x != y || (x && store.pointer() != b.pointer())) return false;
      if (!x) break;
    }
    return true;
  };
  for (bool forward : {true, false}) {
    if (!sameWalk(Store<true>(d), forward) || !sameWalk(Store<false>(d), forward)) return false;
    StoreSide a(d);
    BareSide b(d);
    a.start(forward);
    b.start(forward);
    for (int i = 0; i < 100; ++i) {
      a.page(forward);
      b.page(forward);
      if (a.lastOfPage() != b.lastOfPage()) return false;
    }
  }
  return true;
}

Sized& checked(benchmark::State& state) {
  Sized& d = sized(state.range(0));
  warmFile(d.dir + "/TRANSACT.DAT");
  static std::map<std::int64_t, bool> verdicts;
  auto [it, fresh] = verdicts.emplace(state.range(0), false);
  if (fresh) it->second = sameOrder(d);
  if (!it->second) state.SkipWithError("the store and the bare statements read different records");
  return d;
}

// ---------------------------------------------------------------------------------
// The benchmarks.

template <class Side, bool forward>
void BM_Walk(benchmark::State& state) {
  Sized& d = checked(state);
  Side side(d);
  side.start(forward);
  for (auto _ : state) {
    if (!side.walk(forward)) {
      side.start(forward);
      side.walk(forward);
    }
  }
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

template <class Side, bool forward>
void BM_Page(benchmark::State& state) {
  Sized& d = checked(state);
  Side side(d);
  side.start(forward);
  for (auto _ : state) side.page(forward);
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kPage), benchmark::Counter::kIsRate);
}

template <class Side>
void BM_SetValueNext(benchmark::State& state) {
  Sized& d = checked(state);
  Side side(d);
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(side.seek(d.probes[i++ % d.probes.size()]));
  state.counters["seeks/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

template <class Side>
void BM_Position(benchmark::State& state) {
  Sized& d = checked(state);
  Side side(d);
  const std::int64_t middle = d.shape.records / 2;
  if (!side.goToPosition(middle)) {
    state.SkipWithError("no record in the middle of the key");
    return;
  }
  std::int64_t pos = 0;
  for (auto _ : state) pos = side.position();
  if (pos != middle) state.SkipWithError("position() counted a different number of records");
  state.counters["counted/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(pos),
                                                   benchmark::Counter::kIsRate);
}

template <class Side>
void BM_Add(benchmark::State& state) {
  Side side(writable(state.range(0)));
  for (auto _ : state) side.add();
  state.counters["adds/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

template <class Side>
void BM_AddInTransaction(benchmark::State& state) {
  Side side(writable(state.range(0)));
  for (auto _ : state) side.addBatch(kBatch);
  state.counters["adds/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kBatch), benchmark::Counter::kIsRate);
}

// ---------------------------------------------------------------------------------
// Paired runs: the same work on both sides in alternating chunks of a few ms, with
// the median time per operation of each and the median of the chunks' ratios. The
// machine's drift between one benchmark and the next (often 10-20% here) cancels
// out of such a ratio; the Time column of a paired row covers both sides and
// means nothing by itself. The sides take turns at going first.

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// init(side) prepares a side once; unit(side) is one unit of work of `ops`
// operations; a chunk is `chunk` units.
template <class StoreT = StoreSide, class Init, class Unit>
void paired(benchmark::State& state, Sized& d, Init init, Unit unit, int chunk, int ops) {
  StoreT store(d);
  BareSide bare(d);
  init(store);
  init(bare);
  auto timed = [&](auto& side) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < chunk; ++i) unit(side);
    std::chrono::duration<double, std::micro> t = std::chrono::steady_clock::now() - t0;
    return t.count() / (chunk * ops);
  };
  std::vector<double> storeUs, bareUs, ratios;
  bool storeFirst = true;  // in turn: the first of two walking the same records may meet the colder cache
  for (auto _ : state) {
    if (storeFirst) {
      storeUs.push_back(timed(store));
      bareUs.push_back(timed(bare));
    } else {
      bareUs.push_back(timed(bare));
      storeUs.push_back(timed(store));
    }
    storeFirst = !storeFirst;
    ratios.push_back(storeUs.back() / bareUs.back());
  }
  state.counters["store_us"] = median(storeUs);
  state.counters["bare_us"] = median(bareUs);
  state.counters["ratio"] = median(ratios);
}

template <bool Forward, bool Scoped = true>
void BM_WalkPaired(benchmark::State& state) {
  auto step = [](auto& side) {
    if (!side.walk(Forward)) side.start(Forward), side.walk(Forward);
  };
  paired<Store<Scoped>>(
      state, checked(state), [](auto& side) { side.start(Forward); }, step, 1000, 1);
}

template <bool Forward>
void BM_PagePaired(benchmark::State& state) {
  paired(
      state, checked(state), [](auto& side) { side.start(Forward); }, [](auto& side) { side.page(Forward); }, 64,
      kPage);
}

void BM_SetValueNextPaired(benchmark::State& state) {
  Sized& d = checked(state);
  std::size_t i = 0, j = 0;
  paired(
      state, d, [](auto&) {},
      [&](auto& side) {
        std::size_t& k = std::is_same_v<std::decay_t<decltype(side)>, StoreSide> ? i : j;
        side.seek(d.probes[k++ % d.probes.size()]);
      },
      1000, 1);
}

void BM_PositionPaired(benchmark::State& state) {
  Sized& d = checked(state);
  const std::int64_t middle = d.shape.records / 2;
  paired(
      state, d, [&](auto& side) { side.goToPosition(middle); },
      [](auto& side) { benchmark::DoNotOptimize(side.position()); }, 1, 1);
}

void BM_AddPaired(benchmark::State& state) {
  paired(
      state, writable(state.range(0)), [](auto&) {}, [](auto& side) { side.add(); }, kAddChunk, 1);
}

void BM_AddInTransactionPaired(benchmark::State& state) {
  paired(
      state, writable(state.range(0)), [](auto&) {}, [](auto& side) { side.addBatch(kBatch); }, 1, kBatch);
}

void sizes(benchmark::internal::Benchmark* b) {
  b->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->UseRealTime()->Unit(benchmark::kMicrosecond);
}

// Store, bare, and both in turn for each operation; writes take a fixed number
// of iterations (each side's own, and the paired chunks).
using Fn = void (*)(benchmark::State&);
void compare(const std::string& name, Fn store, Fn bare, Fn both, int iterations = 0, int pairedIterations = 0) {
  for (auto [side, fn] : {std::pair{"store", store}, std::pair{"bare", bare}, std::pair{"paired", both}}) {
    benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark((name + "/" + side).c_str(), fn);
    sizes(b);
    int n = fn == both ? pairedIterations : iterations;
    if (n > 0) b->Iterations(n);
  }
}

void registerAll() {
  compare("BM_WalkNext", BM_Walk<Store<true>, true>, BM_Walk<BareSide, true>, BM_WalkPaired<true>);
  compare("BM_WalkPrevious", BM_Walk<Store<true>, false>, BM_Walk<BareSide, false>, BM_WalkPaired<false>);
  compare("BM_WalkNextUnscoped", BM_Walk<Store<false>, true>, BM_Walk<BareSide, true>, BM_WalkPaired<true, false>);
  compare("BM_PageNext", BM_Page<StoreSide, true>, BM_Page<BareSide, true>, BM_PagePaired<true>);
  compare("BM_PagePrevious", BM_Page<StoreSide, false>, BM_Page<BareSide, false>, BM_PagePaired<false>);
  compare("BM_SetValueNext", BM_SetValueNext<StoreSide>, BM_SetValueNext<BareSide>, BM_SetValueNextPaired);
  compare("BM_Position", BM_Position<StoreSide>, BM_Position<BareSide>, BM_PositionPaired);
  sizes(benchmark::RegisterBenchmark("BM_Position/bare-split", BM_Position<BareSplitCount>));
  compare("BM_Add", BM_Add<StoreSide>, BM_Add<BareSide>, BM_AddPaired, kAdds, kAdds / kAddChunk);
  compare("BM_AddInTransaction", BM_AddInTransaction<StoreSide>, BM_AddInTransaction<BareSide>,
          BM_AddInTransactionPaired, kBatches, kBatches);
}

}  // namespace
}  // namespace kvt::bench

int main(int argc, char** argv) {
  // A modest default minimum time keeps the whole run at 1,000,000 records short.
  std::vector<char*> args(argv, argv + argc);
  bool minTimeGiven = false;
  for (int i = 1; i < argc; ++i) minTimeGiven |= std::strncmp(argv[i], "--benchmark_min_time", 20) == 0;
  static char defaultMinTime[] = "--benchmark_min_time=0.5";
  if (!minTimeGiven) args.push_back(defaultMinTime);
  int n = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
  benchmark::AddCustomContext("sqlite", sqlite3_libversion());
  benchmark::AddCustomContext("data", kvt::bench::DataDir::get().root());
  kvt::bench::registerAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
