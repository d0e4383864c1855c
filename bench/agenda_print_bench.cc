// The agenda's selection printouts over a large contact list: a whole run of
// AGD_ENVS (and AGD_LBLS) over 100,000 contacts, every one selected, printed to a
// file through the default file printer, as a user's F8 (F7) with no criteria
// would. The run includes the walk of AGENDA.DAT in ZIP order, the keyboard poll
// before every record, the blocks and the file writes; bytes/s is the printout's
// size over its time. Beside it the same run with a keyword criterion that
// selects one contact in a hundred (the walk and the polls, little printing).
//
// The contacts are made once in a temporary folder (KVT_BENCH_DIR keeps them).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "agenda/agenda.h"
#include "agenda/criteria.h"
#include "bench/bench_common.h"
#include "runtime/print/printer.h"
#include "runtime/screen/headless.h"
#include "runtime/store/store.h"

namespace kvt::bench {
namespace {

namespace fs = std::filesystem;
using namespace agd;

constexpr int kContacts = 100000;

BenchRoot& root() {
  static BenchRoot r("kvt-agenda-print-bench");
  return r;
}

// AGENDA.DAT with kContacts contacts, made once; the file is left open.
void openContacts() {
  static const bool made = [] {
    fs::current_path(root().path());
    if (AGENDA_DAT.open()) {
      if (AGENDA_DAT.records() == kContacts) return true;
      AGENDA_DAT.close();
      fs::remove("AGENDA.DAT");
    }
    if (!AGENDA_DAT.create() || !AGENDA_DAT.open()) failHard("cannot make AGENDA.DAT");
    BulkLoad load(AGENDA_DAT);
    if (!load.begin()) failHard("cannot load AGENDA.DAT");
    for (int i = 0; i < kContacts; ++i) {
      AGENDA_DAT.clear();
      CLT.FIRST = "First" + std::to_string(i % 997);
      CLT.LAST = "Last" + std::to_string(i * 7919 % 100003);
      CLT.TITLE = i % 9 == 0 ? "MD" : "Mr.";
      if (i % 3 == 0) CLT.COMPANY = "Company " + std::to_string(i % 501);
      CLT.ADDRESS = std::to_string(i % 9000 + 1) + " Long Meadow Road";
      CLT.CITY = "Springfield";
      CLT.STATE = "IL";
      CLT.ZIP = 10000 + i * 37 % 89999;
      CLT.ZIP4 = i % 2 == 0 ? i % 9999 : 0;
      CLT.COUNTRY = "USA";
      CLT.KEYWORD = i % 100 == 0 ? "RARE" : "COMMON";
      if (!load.add()) failHard("cannot add a contact");
    }
    if (!load.finish()) failHard("cannot finish the load");
    return true;
  }();
  (void)made;
}

void selectionPrintout(benchmark::State& state, void (*procedure)(), const char* keyword) {
  openContacts();
  Headless& io = useHeadless();
  const std::string out = root().path() + "/PRINTER.OUT";
  printer::setCurrentForTesting(printer::sinkFor(out));
  std::uintmax_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(out);
    // AGD_SEL: the keyword (fourth field) when there is one, then F2.
    if (*keyword) io.keys({Key::Enter, Key::Enter, Key::Enter}).type(keyword);
    io.key(Key::F2);
    state.ResumeTiming();
    procedure();
    state.PauseTiming();
    bytes += fs::file_size(out);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(std::int64_t(bytes));
  state.counters["printed_bytes"] = double(bytes) / double(state.iterations());
  printer::setCurrentForTesting(nullptr);
}

void BM_EnvelopesForEveryContact(benchmark::State& state) { selectionPrintout(state, AGD_ENVS, ""); }
void BM_LabelsForEveryContact(benchmark::State& state) { selectionPrintout(state, AGD_LBLS, ""); }
void BM_EnvelopesForOneInAHundred(benchmark::State& state) { selectionPrintout(state, AGD_ENVS, "RARE"); }

BENCHMARK(BM_EnvelopesForEveryContact)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LabelsForEveryContact)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EnvelopesForOneInAHundred)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace kvt::bench

BENCHMARK_MAIN();
