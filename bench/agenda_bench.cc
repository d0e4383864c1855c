// The contact table over a large contact list, against a small one (100 and
// 100,000 contacts): the time from the table's start to its first screen
// (reading AGENDA.DAT in record order into the name list and its sort), one
// locator keystroke, PgDn, and a change and an add through the contact form
// that write the contact and put its entry in place. Beside them, the name
// list alone: its build from the entries, paired with a plain std::stable_sort
// of the same entries, and one add, change or delete taken in by the list.
//
// Each run of the table is on the headless console; the times of single keys
// are taken between two queued actions around the key (manual time), so the
// start of each run is not in them. The contacts are made once per size in a
// temporary folder (KVT_BENCH_DIR keeps them).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "agenda/agenda.h"
#include "agenda/dial.h"
#include "agenda/name_list.h"
#include "agenda/start.h"
#include "bench/bench_common.h"
#include "runtime/screen/headless.h"
#include "runtime/store/store.h"
#include "shared/program.h"

namespace kvt::bench {
namespace {

namespace fs = std::filesystem;
using namespace agd;
using Clock = std::chrono::steady_clock;

BenchRoot& root() {
  static BenchRoot r("kvt-agenda-bench");
  return r;
}

// The names of contact i of the office.
std::string firstOf(int i) { return "First" + std::to_string(i % 997); }
std::string lastOf(int i) { return "Last" + std::to_string(i * 7919 % 100003); }

// The office of n contacts made (once) and its files opened by the program's start-up.
void openOffice(int n) {
  AGENDA_DAT.close();
  COMM_SET.close();
  const fs::path dir = fs::path(root().path()) / std::to_string(n);
  fs::create_directories(dir);
  fs::current_path(dir);
  if (!fs::exists("AGENDA.DAT")) {
    if (!AGENDA_DAT.create() || !AGENDA_DAT.open()) failHard("cannot make AGENDA.DAT");
    BulkLoad load(AGENDA_DAT);
    if (!load.begin()) failHard("cannot load AGENDA.DAT");
    for (int i = 0; i < n; ++i) {
      AGENDA_DAT.clear();
      CLT.FIRST = firstOf(i);
      CLT.LAST = lastOf(i);
      CLT.CITY = "Springfield";
      CLT.ZIP = 10000 + i * 37 % 89999;
      CLT.PHONE1 = Decimal<11, 0>::fromRaw(2175550000 + i % 10000);
      if (!load.add()) failHard("cannot add a contact");
    }
    if (!load.finish()) failHard("cannot finish the load");
    AGENDA_DAT.close();
  }
  if (openFiles() == StartUp::Failed) failHard("cannot open the office");
}

// One run of the table until the queued keys are used up.
void runTable() {
  try {
    AGENDA();
  } catch (const InputExhausted&) {
  }
}

void BM_StartToFirstScreen(benchmark::State& state) {
  openOffice(int(state.range(0)));
  useHeadless();
  for (auto _ : state) {
    requestCode = kRequestDone;
    runTable();  // no key: it ends at the first wait for one
  }
}

// Keys queued before the measured key, the measured keys, and what follows them.
struct Keys {
  std::vector<Key> before, measured;
};

void timedKeys(benchmark::State& state, const Keys& keys) {
  openOffice(int(state.range(0)));
  Headless& io = useHeadless();
  for (auto _ : state) {
    requestCode = kRequestDone;
    Clock::time_point start, end;
    for (Key k : keys.before) io.key(k);
    io.then([&start] { start = Clock::now(); });
    for (Key k : keys.measured) io.key(k);
    io.then([&end] { end = Clock::now(); });
    runTable();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}

void BM_LocatorKeystroke(benchmark::State& state) { timedKeys(state, {{Key('L'), Key('a')}, {Key('s')}}); }

void BM_PgDn(benchmark::State& state) { timedKeys(state, {{}, {Key::PgDn}}); }

// Enter on the first contact, the last name typed anew, F2 measured: the
// rewrite and the entry moved from the first place to the last.
void BM_ChangeToTheLastPlace(benchmark::State& state) {
  timedKeys(state, {{Key::Enter, Key('Z'), Key::Enter, Key('Z'), Key('z')}, {Key::F2}});
}

// Ins, a new contact typed, F2 measured: the add and the new entry put in place.
void BM_AddInTheMiddle(benchmark::State& state) {
  timedKeys(state, {{Key::Ins, Key('N'), Key::Enter, Key('M'), Key('i'), Key('d')}, {Key::F2}});
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The entries of the office's n contacts in record order.
std::vector<NameEntry> officeEntries(int n) {
  std::vector<NameEntry> entries;
  for (int i = 0; i < n; ++i) entries.push_back({RecPtr(i + 1), Str<16>(lastOf(i)), Str<12>(firstOf(i)), {}});
  return entries;
}

// The name list's build at start, without the reads: every entry added to the
// list's table, then its sort. Paired with the plain counterpart: the same
// entries pushed into a vector and one std::stable_sort of it on last name,
// first name and spare text, as bytes. The sides take turns at going first.
void BM_NameListBuild(benchmark::State& state) {
  const std::vector<NameEntry> entries = officeEntries(int(state.range(0)));
  std::vector<double> programMs, plainMs, ratio;
  RecPtr check = 0;
  bool programFirst = true;
  for (auto _ : state) {
    double t[2] = {0, 0};
    for (int side : {programFirst ? 0 : 1, programFirst ? 1 : 0}) {
      const Clock::time_point start = Clock::now();
      if (side == 0) {
        MemTable<NameEntry> table;
        for (const NameEntry& e : entries) benchmark::DoNotOptimize(table.add(e));
        sortNames(table);
        check ^= table.get(1).PTR;
      } else {
        std::vector<NameEntry> v;
        for (const NameEntry& e : entries) v.push_back(e);
        std::stable_sort(v.begin(), v.end(), [](const NameEntry& a, const NameEntry& b) {
          if (int c = std::memcmp(a.LAST.v, b.LAST.v, sizeof a.LAST.v)) return c < 0;
          if (int c = std::memcmp(a.FIRST.v, b.FIRST.v, sizeof a.FIRST.v)) return c < 0;
          return std::memcmp(a.SPARE.v, b.SPARE.v, sizeof a.SPARE.v) < 0;
        });
        check ^= v.front().PTR;
      }
      t[side] = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    programFirst = !programFirst;
    programMs.push_back(t[0]);
    plainMs.push_back(t[1]);
    ratio.push_back(t[0] / t[1]);
  }
  benchmark::DoNotOptimize(check);
  state.counters["program_ms"] = median(programMs);
  state.counters["plain_ms"] = median(plainMs);
  state.counters["ratio"] = median(ratio);
}

// One form's work taken in by the name list of the office (built from
// AGENDA.DAT), the list alone: the entry of the first contact changed to sort
// last and back, a contact added in the middle and deleted again, or one
// added at the first place and deleted again. Each iteration times both steps.
enum class ListWork { ChangeFirstToLast, AddInTheMiddle, AddAtTheFirstPlace };

void listUpdate(benchmark::State& state, ListWork work) {
  openOffice(int(state.range(0)));
  NameList names;
  names.fill();
  const RecPtr added = RecPtr(state.range(0) + 1);
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    if (work == ListWork::ChangeFirstToLast) {
      const RecPtr p = names.pointer(1);
      const NameEntry was = names.entries().get(1);
      CLT.LAST = "Zz";
      CLT.FIRST = "";
      names.update(kRequestChange, p, p);
      CLT.LAST = was.LAST;
      CLT.FIRST = was.FIRST;
      names.update(kRequestChange, p, p);
    } else {
      CLT.LAST = work == ListWork::AddInTheMiddle ? "Last5" : "";
      CLT.FIRST = "Mid";
      names.update(kRequestAdd, 0, added);
      names.update(kRequestDelete, added, 0);
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count() / 2);
  }
  AGENDA_DAT.clear();
}

void BM_ListChangeFirstToLast(benchmark::State& state) { listUpdate(state, ListWork::ChangeFirstToLast); }
void BM_ListAddInTheMiddle(benchmark::State& state) { listUpdate(state, ListWork::AddInTheMiddle); }
void BM_ListAddAtTheFirstPlace(benchmark::State& state) { listUpdate(state, ListWork::AddAtTheFirstPlace); }

BENCHMARK(BM_StartToFirstScreen)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocatorKeystroke)->Arg(100)->Arg(100000)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PgDn)->Arg(100)->Arg(100000)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChangeToTheLastPlace)
    ->Arg(100)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddInTheMiddle)->Arg(100)->Arg(100000)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NameListBuild)->Arg(100000)->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListChangeFirstToLast)->Arg(100000)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListAddInTheMiddle)->Arg(100000)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListAddAtTheFirstPlace)->Arg(100000)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kvt::bench

BENCHMARK_MAIN();
