// Benchmarks of the terminal backend's present() over a pseudo-terminal with
// TERM=xterm-256color in a UTF-8 locale. A thread reads the terminal's side of
// the pseudo-terminal and counts the bytes, as a terminal emulator would read
// them. Each benchmark alternates between two screens, so every present has
// the same amount of change:
//   BM_FullRepaint   every cell of a busy 80 x 25 screen changes (glyphs of
//                    the code page, eight colour pairs, some blinking), with
//                    the colour changing every cell (run:1), every 10 cells
//                    (run:10, like a screen of fields) or once a row (run:80)
//   BM_WindowUpdate  the cells of one 10 x 40 window change
//   BM_Unchanged     nothing changes (the cost of finding that out)
// Counters: bytes_per_present (what the terminal has to read and draw) and
// bytes/s. The time is the time of one present, including the write(2) calls.
//
//   BM_KeyToScreen   a key typed on the pseudo-terminal's keyboard until the
//                    screen it changes starts to reach the terminal: the
//                    backend waits in readKey on a thread of its own and
//                    presents the other of two screens (a window open or
//                    closed) for every key. Each iteration types Esc, then
//                    F10 (ESC[21~, a whole sequence), the output settled
//                    before each. Counters: esc_ms and f10_ms (medians of the
//                    run, milliseconds) and esc_over_f10; the time is the
//                    two keys' together.
#include <benchmark/benchmark.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

#include "runtime/screen/screen.h"
#include "runtime/screen/terminal.h"
#include "tests/testing/pty.h"

namespace kvt::bench {
namespace {

using testing::Pty;

constexpr Color kColors[][2] = {
    {Color::White, Color::Blue},      {Color::Yellow, Color::Black},    {Color::Cyan, Color::Black},
    {Color::Black, Color::LightGrey}, {Color::LightGreen, Color::Blue}, {Color::LightRed, Color::Black},
    {Color::White, Color::Red},       {Color::LightGrey, Color::Black},
};
constexpr glyph::Glyph kGlyphs[] = {glyph::DH, glyph::DV, glyph::LightShade,    glyph::SH, glyph::FullBlock, 'A',
                                    'm',       '7',       glyph::TriangleRight, 0x82 /* e acute */};

// A busy screen: each cell a glyph, runs of `run` cells in one of eight colour
// pairs (some blinking). Variants 0 and 1 differ in every cell, glyph and colour.
void busy(Screen& s, int variant, int run = 1) {
  for (int r = 1; r <= Screen::kRows; ++r)
    for (int c = 1; c <= Screen::kCols; ++c) {
      int k = r * 7 + (c - 1) / run * 3 + variant;
      const auto& col = kColors[k % 8];
      s.put(r, c, kGlyphs[(r + c + variant * 5) % 10], Attr(col[0], col[1], k % 37 == 0));
    }
}

// A 10 x 40 window of text at rows 8-17, columns 20-59.
void window(Screen& s, int variant) {
  Attr a = variant ? Attr(Color::Black, Color::LightGrey) : Attr(Color::White, Color::Blue);
  s.box(8, 20, 17, 59, BoxStyle::Double, a);
  for (int r = 9; r <= 16; ++r)
    for (int c = 21; c <= 58; ++c) s.put(r, c, glyph::Glyph('a' + (r * 3 + c + variant) % 26), a);
}

void report(benchmark::State& state, Pty& pty, size_t before) {
  size_t bytes = pty.settledBytes() - before;
  state.SetBytesProcessed(int64_t(bytes));
  state.counters["bytes_per_present"] = benchmark::Counter(double(bytes) / double(state.iterations()));
}

// Presents a and b in turn, each present a change of every cell that differs.
void presentInTurn(benchmark::State& state, Pty& pty, TerminalBackend& t, const Screen& a, const Screen& b) {
  t.present(a);
  size_t before = pty.settledBytes();
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    t.present(flip ? b : a);
  }
  report(state, pty, before);
}

void BM_FullRepaint(benchmark::State& state) {
  Pty pty;
  TerminalBackend t(pty.out(), pty.in(), "xterm-256color");
  Screen a, b;
  busy(a, 0, int(state.range(0)));
  busy(b, 1, int(state.range(0)));
  presentInTurn(state, pty, t, a, b);
}
BENCHMARK(BM_FullRepaint)->ArgName("run")->Arg(1)->Arg(10)->Arg(80);

void BM_WindowUpdate(benchmark::State& state) {
  Pty pty;
  TerminalBackend t(pty.out(), pty.in(), "xterm-256color");
  Screen a, b;  // the same busy screen, the window's cells differ
  busy(a, 0);
  busy(b, 0);
  window(a, 0);
  window(b, 1);
  presentInTurn(state, pty, t, a, b);
}
BENCHMARK(BM_WindowUpdate);

void BM_Unchanged(benchmark::State& state) {
  Pty pty;
  TerminalBackend t(pty.out(), pty.in(), "xterm-256color");
  Screen s;
  busy(s, 0);
  t.present(s);
  size_t before = pty.settledBytes();
  for (auto _ : state) t.present(s);
  report(state, pty, before);
}
BENCHMARK(BM_Unchanged);

double medianOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void BM_KeyToScreen(benchmark::State& state) {
  using clk = std::chrono::steady_clock;
  Pty pty;
  std::atomic<bool> ready{false};
  std::thread backend([&] {
    TerminalBackend t(pty.out(), pty.in(), "xterm-256color");
    Screen open, closed;
    busy(open, 0, 10);
    busy(closed, 0, 10);
    window(open, 0);
    t.present(closed);
    ready = true;
    bool shown = false;
    for (;;) {
      std::optional<Key> k = t.readKey(-1);
      if (!k) continue;
      if (*k == Key('q')) return;
      shown = !shown;
      t.present(shown ? open : closed);
    }
  });
  while (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  pty.settledBytes();
  // The time from typing the key to the first byte of the new screen.
  auto typed = [&](const char* bytes) {
    const size_t before = pty.bytes();
    const auto t0 = clk::now();
    pty.send(bytes);
    while (pty.bytes() == before) {
      if (clk::now() - t0 > std::chrono::seconds(10)) {
        std::fprintf(stderr, "terminal_bench: the key changed nothing on the screen\n");
        std::exit(1);
      }
      std::this_thread::yield();
    }
    const double ms = std::chrono::duration<double, std::milli>(clk::now() - t0).count();
    pty.settledBytes();
    return ms;
  };
  std::vector<double> esc, f10;
  for (auto _ : state) {
    esc.push_back(typed("\033"));
    f10.push_back(typed("\033[21~"));
    state.SetIterationTime((esc.back() + f10.back()) / 1000);
  }
  pty.send("q");
  backend.join();
  state.counters["esc_ms"] = medianOf(esc);
  state.counters["f10_ms"] = medianOf(f10);
  state.counters["esc_over_f10"] = medianOf(esc) / medianOf(f10);
}
BENCHMARK(BM_KeyToScreen)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kvt::bench

int main(int argc, char** argv) {
  // The figures are for a UTF-8 terminal: the code page's Unicode forms.
  setenv("LC_ALL", "C.UTF-8", 1);
  benchmark::Initialize(&argc, argv);
  benchmark::AddCustomContext("TERM", "xterm-256color (pseudo-terminal, 80 x 25)");
  benchmark::AddCustomContext("locale", "C.UTF-8");
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
