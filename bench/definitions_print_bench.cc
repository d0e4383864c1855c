// The superbill printout BIL_LPT with a 200-line superbill (100 diagnosis and
// 100 procedure lines: 50 check-box lines), in the demo office (kvt-admin demo,
// its letterhead and ESC/P control strings) on the headless console. Two
// printers: one that keeps the bytes in memory (the read of SBILL.DAT and the
// composing of the blocks), and the default file printer (the same, and the
// file's open, write and close of each printout).
//
// The Time column is one printout; bytes/s is a state.counter.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "bench/bench_common.h"
#include "definitions/bil_lpt.h"
#include "runtime/print/printer.h"
#include "runtime/screen/headless.h"
#include "tools/admin/commands.h"

namespace kvt::bench {
namespace {

namespace fs = std::filesystem;

// A printer that keeps what one printout sends.
class MemorySink final : public printer::Sink {
 public:
  explicit MemorySink(std::string* bytes) : bytes_(bytes) {}
  printer::Status status() override { return {}; }
  void open() override { bytes_->clear(); }
  void write(std::string_view b) override { bytes_->append(b); }
  void close() override {}

 private:
  std::string* bytes_;
};

// The demo office with its superbill replaced by 200 lines, made once; the
// working directory stays in it.
void enterOffice() {
  static const bool made = [] {
    static BenchRoot root("kvt-def-print-bench");  // removed at exit
    const fs::path office = fs::path(root.path()) / "office";
    fs::remove_all(office);  // a kept root's earlier run
    std::ostringstream out, err;
    if (admin::cmdDemo({office.string()}, out, err) != 0) failHard("kvt-admin demo: " + err.str());
    fs::current_path(office);
    using namespace def;
    for (RecordFile* f : {&SBILL_DAT, &PRINT_SET, &LOGO_SET})
      if (!f->open()) failHard("cannot open " + f->name());
    while (SBILL_DAT.records() > 0) {
      SBILL_DAT.setPhysical();
      if (!SBILL_DAT.next() || !SBILL_DAT.del()) failHard("cannot empty SBILL.DAT");
    }
    for (int i = 0; i < 200; ++i) {
      SBILL_DAT.clear();
      const bool diagnosis = i < 100;
      BIL.TYPE = diagnosis ? "D" : "P";
      BIL.DESCR = (diagnosis ? "Diagnosis " : "Procedure ") + std::to_string(i);
      BIL.CODE = (diagnosis ? "R" : "9") + std::to_string(1000 + i);
      if (!SBILL_DAT.add()) failHard("cannot add a superbill line");
    }
    useHeadless();
    return true;
  }();
  (void)made;
}

void BM_BilLpt(benchmark::State& state) {
  enterOffice();
  std::string bytes;
  const bool toFile = state.range(0) == 1;
  if (toFile) printer::setCurrentForTesting(printer::sinkFor("PRINTER.OUT"));
  else printer::setCurrentForTesting(std::make_unique<MemorySink>(&bytes));
  std::size_t sent = 0;
  for (auto _ : state) {
    def::BIL_LPT();
    if (toFile) {
      state.PauseTiming();
      sent += fs::file_size("PRINTER.OUT");
      fs::remove("PRINTER.OUT");
      state.ResumeTiming();
    } else {
      sent += bytes.size();
    }
  }
  state.counters["bytes/s"] = benchmark::Counter(double(sent), benchmark::Counter::kIsRate);
  state.SetLabel(toFile ? "PRINTER.OUT" : "memory");
  printer::setCurrentForTesting(nullptr);
}
BENCHMARK(BM_BilLpt)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kvt::bench

BENCHMARK_MAIN();
