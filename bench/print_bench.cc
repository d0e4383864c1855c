// Printouts drawn as pages: how fast the demo office's payment receipt and a
// 200-line superbill go from printer-language bytes to a PDF (and a PNG), and
// how long the pdf: printer keeps a program waiting after its last byte, beside
// the time the same bytes take to reach the default PRINTER.OUT file.
//
// The receipt is the real one: the demo office is made in a temporary folder
// (kvt-admin demo), and RECEIPT runs on the headless console for the account
// Anderson, Mark, from 1 Jan 2026 to 22 Dec 2026 with the first invoice
// message; its bytes are caught by a printer that keeps them in memory. The
// superbill is composed from the superbill form's blocks (header, diagnosis
// title, check-box lines at 1/8-inch spacing with condensed subscript text,
// procedure heading, closing, footer) with the demo's control strings, 200
// lines in all.
//
// The Time column is one printout; pages/s is a state.counter.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "accounts/accounts.h"
#include "bench/bench_common.h"
#include "runtime/base/clock.h"
#include "runtime/base/date.h"
#include "runtime/print/escp.h"
#include "runtime/print/page_render.h"
#include "runtime/print/printer.h"
#include "runtime/screen/headless.h"
#include "tools/admin/commands.h"

namespace kvt::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A printer that keeps what it is sent.
class MemorySink final : public printer::Sink {
 public:
  explicit MemorySink(std::string* bytes) : bytes_(bytes) {}
  printer::Status status() override { return {}; }
  void open() override {}
  void write(std::string_view b) override { bytes_->append(b); }
  void close() override {}

 private:
  std::string* bytes_;
};

fs::path& workDir() {
  static fs::path dir = [] {
    std::string tmpl = (fs::temp_directory_path() / "kvt-print-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) failHard("mkdtemp failed");
    return fs::path(tmpl);
  }();
  return dir;
}

// The demo office's receipt for Anderson, Mark, as the program prints it.
const std::string& demoReceipt() {
  static const std::string bytes = [] {
    const fs::path office = workDir() / "office";
    std::ostringstream out, err;
    if (admin::cmdDemo({office.string()}, out, err) != 0) failHard("kvt-admin demo: " + err.str());
    const fs::path previous = fs::current_path();
    fs::current_path(office);
    using namespace acc;
    if (openFiles() == StartUp::Failed) failHard("the accounts program's files do not open");
    Headless& io = useHeadless(2026, 12, 22, 10 * 3600);
    bool found = false;
    for (ACCOUNT_DAT.setPhysical(); !found && ACCOUNT_DAT.next();) found = ACC.LAST == "Anderson";
    if (!found) failHard("the demo office has no account Anderson");
    fromDate = dayNumber(2026, 1, 1).value();
    toDate = dayNumber(2026, 12, 22).value();
    std::string printed;
    printer::setCurrentForTesting(std::make_unique<MemorySink>(&printed));
    io.keys({Key::F2, Key::Enter});  // accept the dates, take the first message
    try {
      RECEIPT();
    } catch (const InputExhausted&) {
    }
    printer::setCurrentForTesting(nullptr);
    for (RecordFile* f : {&ACCOUNT_DAT, &TRANSACT_DAT, &EXPENSE_DAT, &INSURCO_DAT, &PRINT_SET, &INV_MSG_DAT, &LOGO_SET})
      if (f->isOpen()) f->close();
    console::install(nullptr);
    clock::useSystem();
    fs::current_path(previous);
    if (printed.find("PAYMENT RECEIPT") == std::string::npos) failHard("RECEIPT printed no receipt");
    return printed;
  }();
  return bytes;
}

// The superbill form's blocks, 200 lines, with the demo's control strings.
const std::string& superbill200() {
  static const std::string bytes = [] {
    auto code = [](const char* c) {
      std::string s(c);
      s.resize(5, '\0');
      return s;
    };
    const std::string BOLDON = code(
                          "\x1B"
                          "E"),
                      BOLDOFF = code(
                          "\x1B"
                          "F"),
                      SUBON = code("\x1BS1"), SSOFF = code("\x1BT"), CPI10 = code("\x12\x1BP"),
                      CPI12 = code("\x12\x1BM"), CPI17 = code("\x0F"), BLACK = code("\x1Br0"), MAGENTA = code("\x1Br1"),
                      CYAN = code("\x1Br2");
    const std::string rule(76, '_');
    std::string b = CYAN + "\n";
    for (const char* logo : {"          MAPLE GROVE FAMILY PRACTICE", "        1420 West Elm Street, Suite 200",
                             "        Springfield, Illinois 62704-3316", "  Telephone (217) 555-0142"})
      b += "\r       " + BOLDON + logo + BOLDOFF + "\n";
    b += "\r  " + rule + "\n";
    b += "\r " + BOLDON + " >>>>>>>>>>>>>>  " + MAGENTA + "PLEASE RETURN THIS FORM TO THE RECEPTIONIST" + BLACK + "  " +
         CYAN + "<<<<<<<<<<<<<<<" + BOLDOFF + "\n";
    b += "\r" + CYAN + "  " + rule + "\n\n";
    for (const char* l : {"Patient:                                   SS#:                   Doctor    :",
                          "                                           DOB:                   Last Visit:",
                          "                                           Sex:                   Visit Date:"})
      b += "\r  " + CPI12 + l + CPI10 + "\n";
    b += "\r  " + std::string(76, '-') + "\n";
    b += "\r  " + CPI12 + "Chief Complaint:" + CPI10 + "\n";
    b += "\r  __________________________________Physical__________________________________\n";
    for (const char* l : {"Weight     :", "Pulse      :", "Chest      :", "Uro/Gyn    :", "Observation:"})
      b += "\r  " + CPI12 + l + CPI10 + std::string(15, ' ') + CPI12 + "Height     :" + CPI10 + "\n";
    b += "\r  " + rule + "\n\r\r";  // 21 lines
    b += "  " + CPI12 + "Diagnosti" + CPI10 + "c\n\r\r";
    auto checkBoxes = [&](const char* kind, int line) {
      std::string l =
          "\x1B"
          "0 " +
          CPI12 + " " + CPI17 + "   ";
      for (int i = 0; i < 4; ++i) {
        char text[40];
        std::snprintf(text, sizeof text, "%c%05d  %-20.20s", kind[0], line * 4 + i, "Description of it");
        l += CYAN + "[_]" + BLACK + " " + SUBON + text + SSOFF + (i < 3 ? "       " : "");
      }
      return l + "  " + CPI10 + "\n\r\r";
    };
    for (int i = 0; i < 82; ++i) b += checkBoxes("D", i);
    b += "\x1B"
         "0 " +
         CPI12 + " " + CPI17 + "   " + CYAN + "[_] " + SUBON + "_______ ____________________" + SSOFF + "  " + CPI10 +
         "\n";
    b += "\r" + CPI10 +
         " \x1B"
         "2\n";
    b += "\r  " + CPI12 + "Procedur" + CPI10 + "e\n\r\r";
    for (int i = 0; i < 81; ++i) b += checkBoxes("P", i);
    b += "\r" + CPI10 +
         " \x1B"
         "2 " +
         rule + "\n\n";
    b += "\r  " + CPI12 + "Medication:" + CPI10 + "\n\r  " + rule + "\n\n";
    b += "\r  " + CPI12 + "Next Appt.:" + CPI10 + " ___________  ________                " + CPI12 +
         "Signed: " + CPI10 + "______________________\n";
    for (int i = 0; i < 5; ++i) b += "\r\n";
    b += BLACK + " " + CPI10 + "\n\r\r";  // 200 lines
    return b;
  }();
  return bytes;
}

// pages/s over the CPU time of the loop (Google Benchmark's rates), or over
// `seconds` of real time when given.
void report(benchmark::State& state, std::size_t pages, double seconds = 0) {
  state.counters["pages"] = double(pages);
  const double printed = double(pages) * double(state.iterations());
  state.counters["pages/s"] =
      seconds > 0 ? benchmark::Counter(printed / seconds) : benchmark::Counter(printed, benchmark::Counter::kIsRate);
}

const std::string& bytesOf(int which) { return which == 0 ? demoReceipt() : superbill200(); }
const char* nameOf(int which) { return which == 0 ? "receipt" : "superbill200"; }

// The bytes read into pages.
void BM_Interpret(benchmark::State& state) {
  const std::string& bytes = bytesOf(int(state.range(0)));
  state.SetLabel(nameOf(int(state.range(0))));
  std::size_t pages = 0;
  for (auto _ : state) {
    escp::Document d = escp::interpret(bytes);
    pages = d.pages.size();
    benchmark::DoNotOptimize(d);
  }
  report(state, pages);
}
BENCHMARK(BM_Interpret)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The bytes to a whole PDF in memory.
void BM_Pdf(benchmark::State& state) {
  const std::string& bytes = bytesOf(int(state.range(0)));
  state.SetLabel(nameOf(int(state.range(0))));
  render::fontFamily();  // the font is found once per process, before the clock
  std::size_t pages = 0, size = 0;
  for (auto _ : state) {
    const escp::Document d = escp::interpret(bytes);
    const std::string pdf = render::pdf(d);
    pages = d.pages.size();
    size = pdf.size();
    benchmark::DoNotOptimize(pdf.data());
  }
  report(state, pages);
  state.counters["pdf_kB"] = double(size) / 1024;
}
BENCHMARK(BM_Pdf)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The first page as a PNG at 100 dpi.
void BM_Png(benchmark::State& state) {
  const std::string& bytes = bytesOf(int(state.range(0)));
  state.SetLabel(nameOf(int(state.range(0))));
  render::fontFamily();
  const escp::Document d = escp::interpret(bytes);
  for (auto _ : state) {
    const std::string png = render::png(d, 0, 100);
    benchmark::DoNotOptimize(png.data());
  }
  report(state, 1);
}
BENCHMARK(BM_Png)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A printout through a printer setting as a program prints it: the sink opened,
// the bytes written in the report's pieces (one line at a time), the sink
// closed. The Time column is that of close() alone: from the last byte to the file
// written (for pdf:, the pages drawn and the PDF written; for the default
// file, the close of PRINTER.OUT). `write_ms` is the time of the writes.
void printThrough(benchmark::State& state, const std::string& setting) {
  const std::string& bytes = bytesOf(int(state.range(0)));
  state.SetLabel(std::string(nameOf(int(state.range(0)))) + " " + setting.substr(0, setting.find(':') + 1));
  render::fontFamily();
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t end = bytes.find('\n', at);
    end = end == std::string::npos ? bytes.size() : end + 1;
    lines.push_back(std::string_view(bytes).substr(at, end - at));
    at = end;
  }
  auto sink = printer::sinkFor(setting);
  double writeSeconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    sink->open();
    for (std::string_view l : lines) sink->write(l);
    const auto lastByte = Clock::now();
    sink->close();
    const auto done = Clock::now();
    writeSeconds += std::chrono::duration<double>(lastByte - start).count();
    state.SetIterationTime(std::chrono::duration<double>(done - lastByte).count());
  }
  state.counters["write_ms"] = writeSeconds * 1e3 / double(state.iterations());
}

void BM_PrinterPdf(benchmark::State& state) {
  const fs::path dir = workDir() / "pdfs";
  fs::create_directories(dir);
  printThrough(state, "pdf:" + dir.string());
  fs::remove_all(dir);
}
BENCHMARK(BM_PrinterPdf)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PrinterFile(benchmark::State& state) {
  const fs::path file = workDir() / "PRINTER.OUT";
  printThrough(state, file.string());
  fs::remove(file);
}
BENCHMARK(BM_PrinterFile)->Arg(0)->Arg(1)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMillisecond);

// kvt-print as a spooler's pipeline runs it: a new process for each printout
// (its start, the font found, the pages drawn, the PDF written to a file).
void BM_KvtPrintProcess(benchmark::State& state) {
  const std::string& bytes = bytesOf(int(state.range(0)));
  state.SetLabel(nameOf(int(state.range(0))));
  const fs::path in = workDir() / "in.prn", out = workDir() / "out.pdf";
  {
    FILE* f = std::fopen(in.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  const fs::path tool = fs::read_symlink("/proc/self/exe").parent_path() / "kvt-print";
  const std::string command = "'" + tool.string() + "' '" + in.string() + "' -o '" + out.string() + "'";
  const auto start = Clock::now();
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError(("failed: " + command).c_str());
  report(state, escp::interpret(bytes).pages.size(), std::chrono::duration<double>(Clock::now() - start).count());
}
BENCHMARK(BM_KvtPrintProcess)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kvt::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const std::string& receipt = kvt::bench::demoReceipt();
  const std::string& superbill = kvt::bench::superbill200();
  std::size_t lines = 0;
  for (char c : superbill) lines += c == '\n';
  benchmark::AddCustomContext("receipt", std::to_string(receipt.size()) + " bytes, " +
                                             std::to_string(kvt::escp::interpret(receipt).pages.size()) + " pages");
  benchmark::AddCustomContext("superbill", std::to_string(superbill.size()) + " bytes, " + std::to_string(lines) +
                                               " lines, " +
                                               std::to_string(kvt::escp::interpret(superbill).pages.size()) + " pages");
  benchmark::AddCustomContext("font", kvt::render::fontFamily());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(kvt::bench::workDir(), ignored);
  return 0;
}
