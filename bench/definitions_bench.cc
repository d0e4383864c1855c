// The definitions program's large lists on the headless console, over a
// DIAGNOS.DAT and a PROCED.DAT of 100 and of 100,000 records each: the time one
// key takes in DIA_TBL, BDIA_TBL (the superbill's diagnosis lookup) and
// BPRO_TBL (its procedure lookup, the procedure list), from the key to the
// table's next wait for a key. As in browse_bench.cc, each benchmark enters the
// real procedure with the program's own files and queues its keys with actions
// between them: one action before a timed key takes the time, one after it gives
// that key's time and queues the next step; keys that only put the table where
// the next timed key needs it go between the steps, outside the times.
//
// Keys: Down with the bar on the last line (scrolls one record), PgDn through
// the file, and locator keys (a first letter, a second letter, Backspace: each
// one a search). Figures: median, p99 and maximum per key in µs (counters); at
// the end the medians of both sizes side by side.
//
// Run pinned, from a Release build: taskset -c 5 build-release/bin/definitions_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "bench/key_timing.h"
#include "definitions/definitions.h"
#include "runtime/screen/console.h"
#include "runtime/screen/headless.h"
#include "shared/program.h"

namespace kvt::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPageRows = 4, kFirstRow = 11, kRowsPerLine = 2;  // the lists' four two-row entries
const std::vector<std::int64_t> kSizes = {100, 100'000};

enum class Table { DIA_TBL, BDIA_TBL, BPRO_TBL };

// ---- the data ------------------------------------------------------------------

const char* const kWords[] = {"Acute",    "Chronic",   "Benign",   "Bacterial", "Viral",   "Allergic",
                              "Atypical", "Diffuse",   "Focal",    "Gastric",   "Hepatic", "Renal",
                              "Cardiac",  "Pulmonary", "Nasal",    "Otic",      "Ocular",  "Dermal",
                              "Spinal",   "Lumbar",    "Cervical", "Thoracic",  "Pelvic",  "Muscular",
                              "Skeletal", "Vascular",  "Neural",   "Endocrine", "Immune",  "Lymphatic"};
const char* const kNouns[] = {"asthma",  "bronchitis", "otitis", "gastritis", "nephritis", "arthritis", "dermatitis",
                              "colitis", "sinusitis",  "anemia", "neuritis",  "myalgia",   "neuralgia", "edema",
                              "fever",   "infection",  "lesion", "stenosis",  "sprain",    "strain",    "fracture",
                              "ulcer",   "cyst",       "polyp",  "hernia",    "syndrome",  "disorder",  "pain"};
const char* const kProcedures[] = {"Office", "Consult", "Xray", "Inject", "Vaccine", "Lab", "Repair", "Excise",
                                   "Drain",  "Splint",  "Cast", "Scope",  "Screen",  "ECG", "Biopsy", "Suture"};

template <class T, std::size_t N>
constexpr std::size_t countOf(const T (&)[N]) {
  return N;
}

std::vector<RecordFile*> programFiles() {
  using namespace def;
  return {&PROCED_DAT, &DIAGNOS_DAT, &MEDICAT_DAT, &DEFINES_DAT, &SBILL_DAT, &LOGO_SET, &PRINT_SET};
}

void closeProgramFiles() {
  for (RecordFile* f : programFiles())
    if (f->isOpen()) f->close();
}

// DIAGNOS.DAT and PROCED.DAT with n records each (names from a few words, codes
// distinct, descriptions of two 40-character halves), in the current directory.
void build(std::int64_t n) {
  using namespace def;
  for (RecordFile* f : {&DIAGNOS_DAT, &PROCED_DAT})
    if (Status st = f->create(); !st) failHard(f->name() + ": " + st.text());
  std::mt19937_64 rng(20261222 + std::uint64_t(n));
  auto pick = [&](std::size_t count) { return std::size_t(rng() % count); };
  {
    Transaction tx{&DIAGNOS_DAT};
    if (Status st = tx.begin(); !st) failHard("begin: " + st.text());
    for (std::int64_t i = 0; i < n; ++i) {
      DIAGNOS_DAT.clear();
      DIA.DIAGNOSIS = std::string(kWords[pick(countOf(kWords))]) + " " + kNouns[pick(countOf(kNouns))];
      DIA.CODE = "D" + std::to_string(100000 + i);
      DIA.DESCRIPTION = std::string(DIA.DIAGNOSIS.trimmed()) + ", unspecified; see the office's notes";
      if (Status st = DIAGNOS_DAT.add(); !st) failHard("add: " + st.text());
    }
    if (Status st = tx.commit(); !st) failHard("commit: " + st.text());
  }
  {
    Transaction tx{&PROCED_DAT};
    if (Status st = tx.begin(); !st) failHard("begin: " + st.text());
    for (std::int64_t i = 0; i < n; ++i) {
      PROCED_DAT.clear();
      PRO.SHORT = std::string(kProcedures[pick(countOf(kProcedures))]) + " " + std::to_string(pick(100));
      PRO.PROC = "P" + std::to_string(100000 + i);
      PRO.TYPE = "6";
      PRO.MED_CHRG = Decimal<7, 0>::fromRaw(std::int64_t(10 + pick(500)));
      PRO.DESCRIPTION = std::string(PRO.SHORT.trimmed()) + ", as the office performs it";
      if (Status st = PROCED_DAT.add(); !st) failHard("add: " + st.text());
    }
    if (Status st = tx.commit(); !st) failHard("commit: " + st.text());
  }
  closeProgramFiles();
}

SizedOffices& data() {
  static SizedOffices d({"kvt-def-bench", build, def::openFiles, closeProgramFiles});
  return d;
}

// ---- the figures ---------------------------------------------------------------

std::string listRows() {
  std::string rows;
  for (int r = kFirstRow; r < kFirstRow + kPageRows * kRowsPerLine; ++r) rows += screen().glyphsAt(r);
  return rows;
}

// ---- keys through the tables ---------------------------------------------------

struct Step {
  std::vector<Key> before;
  Key key = Key::None;
};
using Planner = std::function<Step()>;

const char* nameOf(Table t) {
  switch (t) {
    case Table::DIA_TBL: return "DIA_TBL";
    case Table::BDIA_TBL: return "BDIA_TBL";
    default: return "BPRO_TBL";
  }
}

void enter(Table t) {
  switch (t) {
    case Table::DIA_TBL: def::DIA_TBL(); break;
    case Table::BDIA_TBL: def::BDIA_TBL(); break;
    case Table::BPRO_TBL: def::BPRO_TBL(); break;
  }
}

void timeKeys(benchmark::State& state, Table table, const std::string& key, Planner plan) {
  data().use(state.range(0));
  Headless& io = useHeadless();
  std::vector<double> us;
  Clock::time_point t0;
  std::string rowsBefore;
  std::int64_t moved = 0;
  std::function<void()> step = [&] {
    if (!state.KeepRunning()) return;  // nothing more queued: the table is left
    Step s = plan();
    for (Key k : s.before) io.key(k);
    io.then([&] {
      rowsBefore = listRows();
      t0 = Clock::now();
    });
    io.key(s.key);
    io.then([&] {
      const double dt = std::chrono::duration<double>(Clock::now() - t0).count();
      state.SetIterationTime(dt);
      us.push_back(dt * 1e6);
      moved += listRows() != rowsBefore;
      step();
    });
  };
  io.then(step);
  requestCode = kRequestDone;
  try {
    enter(table);
  } catch (const InputExhausted&) {
  }
  console::install(nullptr);
  if (!us.empty()) state.counters["moved"] = double(moved) / double(us.size());
  reportKeys(state, std::string(nameOf(table)) + " " + key, std::move(us));
}

void BM_Down(benchmark::State& state, Table table) {
  const std::int64_t n = state.range(0);
  std::int64_t first = 1;
  bool barLast = false;
  timeKeys(state, table, "Down (scrolls one record)", [&] {
    Step s;
    if (!barLast || first + kPageRows - 1 >= n) {
      s.before.push_back(Key::CtrlPgUp);
      s.before.insert(s.before.end(), kPageRows - 1, Key::Down);
      first = 1;
      barLast = true;
    }
    s.key = Key::Down;
    ++first;
    return s;
  });
}

void BM_PgDn(benchmark::State& state, Table table) {
  const std::int64_t n = state.range(0);
  std::int64_t first = 1;
  timeKeys(state, table, "PgDn", [&] {
    Step s;
    if (first + kPageRows - 1 >= n) {
      s.before.push_back(Key::CtrlPgUp);
      first = 1;
    }
    s.key = Key::PgDn;
    first = std::min(first + kPageRows, n - kPageRows + 1);
    return s;
  });
}

void BM_Locator(benchmark::State& state, Table table) {
  std::mt19937 rng(7);
  // The first letters of the names, and second letters that follow them.
  const std::string initials = table == Table::BPRO_TBL ? "OCXIVLRESDB" : "ACBVDFGHRNOPTMLSIE";
  const std::string seconds = "aeiouhlnrx";
  std::int64_t k = 0;
  timeKeys(state, table, "locator key (search)", [&] {
    Step s;
    switch (k++ % 3) {
      case 0:
        if (k > 1) s.before.push_back(Key::Backspace);
        s.key = keyOf(initials[rng() % initials.size()]);
        break;
      case 1: s.key = keyOf(seconds[rng() % seconds.size()]); break;
      default: s.key = Key::Backspace; break;
    }
    return s;
  });
}

void sizes(benchmark::internal::Benchmark* b) {
  for (std::int64_t n : kSizes) b->Arg(n);
  b->UseManualTime()->Unit(benchmark::kMicrosecond);
}

BENCHMARK_CAPTURE(BM_Down, DIA_TBL, Table::DIA_TBL)->Apply(sizes);
BENCHMARK_CAPTURE(BM_PgDn, DIA_TBL, Table::DIA_TBL)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Locator, DIA_TBL, Table::DIA_TBL)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Down, BDIA_TBL, Table::BDIA_TBL)->Apply(sizes);
BENCHMARK_CAPTURE(BM_PgDn, BDIA_TBL, Table::BDIA_TBL)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Locator, BDIA_TBL, Table::BDIA_TBL)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Down, BPRO_TBL, Table::BPRO_TBL)->Apply(sizes);
BENCHMARK_CAPTURE(BM_PgDn, BPRO_TBL, Table::BPRO_TBL)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Locator, BPRO_TBL, Table::BPRO_TBL)->Apply(sizes);

void printSummary() {
  const std::int64_t small = kSizes.front(), large = kSizes.back();
  if (!printKeySummary(small, large, "table and key", 40, "100 records", "100,000 records", 18)) return;
  const double build = data().buildSeconds(large);
  if (build > 0)
    std::printf("building DIAGNOS.DAT and PROCED.DAT of %lld records each: %.2f s\n", (long long)large, build);
}

}  // namespace
}  // namespace kvt::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  kvt::bench::printSummary();
  benchmark::Shutdown();
  return 0;
}
