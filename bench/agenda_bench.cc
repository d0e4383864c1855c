// The contact table over a large contact list, against a small one (100 and
// 100,000 contacts): the time from the table's start to its first screen
// (reading AGENDA.DAT in record order into the name list and the three sorts),
// one locator keystroke, PgDn, and a change and an add through the contact form
// that write the contact and sort the list again.
//
// Each run of the table is on the headless console; the times of single keys
// are taken between two queued actions around the key (manual time), so the
// start of each run is not in them. The contacts are made once per size in a
// temporary folder (KVT_BENCH_DIR keeps them).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "agenda/agenda.h"
#include "agenda/dial.h"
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
      CLT.FIRST = "First" + std::to_string(i % 997);
      CLT.LAST = "Last" + std::to_string(i * 7919 % 100003);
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
// rewrite, the entry replaced and the list sorted again.
void BM_ChangeThatResorts(benchmark::State& state) {
  timedKeys(state, {{Key::Enter, Key('Z'), Key::Enter, Key('Z'), Key('z')}, {Key::F2}});
}

// Ins, a new contact typed, F2 measured: the add, the new entry and the sort.
void BM_AddThatResorts(benchmark::State& state) {
  timedKeys(state, {{Key::Ins, Key('N'), Key::Enter, Key('M'), Key('i'), Key('d')}, {Key::F2}});
}

BENCHMARK(BM_StartToFirstScreen)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocatorKeystroke)->Arg(100)->Arg(100000)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PgDn)->Arg(100)->Arg(100000)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChangeThatResorts)->Arg(100)->Arg(100000)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddThatResorts)->Arg(100)->Arg(100000)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kvt::bench

BENCHMARK_MAIN();
