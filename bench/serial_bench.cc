// Benchmarks of the serial routines through the tty-backed UART over a
// pseudo-terminal. COM1 is the pseudo-terminal's device; the benchmark itself
// is the far end (its master side). A pseudo-terminal has no line rate: the
// rate set (9600 or 38400, the fastest of the routines' table) changes the
// device's settings, not how fast bytes go, so the figures say how much faster
// than the line the path is.
//   BM_Send          SENDBLOCK of 1024 bytes; a thread reads the far end
//   BM_Receive       the far end writes 1024 bytes; RECVBLOCK takes them
//   BM_LatencyToRing from the far end's write(2) of one byte until the byte is
//                    in the ring (BUFFERSTATUS polled)
//   BM_LatencyToRecv the same until RECVBLOCK returns with it (the routine's
//                    wait sleeps in the machine's idle())
//   BM_BusyDrawing   the far end sends at 38400 bits per second (one byte every
//                    260 us) for 3 s while the program draws full screens
//                    through the terminal backend, reading the ring only
//                    between bursts of drawing (100 or 250 ms; the ring of 1024
//                    bytes holds 266 ms at that rate); every byte is checked
// Counters: bytes/s (Google Benchmark's), line_bytes/s (what the line rate
// would carry, 10 bits a byte), latency percentiles in microseconds, lost bytes.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "agenda/serial/comm.h"
#include "agenda/serial/tty_uart.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/terminal.h"
#include "tests/testing/pty.h"

namespace kvt::bench {
namespace {

using namespace serial;
using Clock = std::chrono::steady_clock;

// COM1 on a fresh pseudo-terminal, armed with a ring, at a rate.
class Line {
 public:
  Line(Word rate, std::size_t ringBytes) : ring_(ringBytes) {
    char name[256];
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    reset();
    install(std::make_unique<TtyUart>(std::array<std::string, 4>{name, "", "", ""}));
    if (Status s = uart().openPort(0); !s) throw std::runtime_error(s.text());
    ARMCOM(0, ring_);
    USECOM(0);
    SETCOM(rate, 0, 1, 8, 5, 0);
  }
  ~Line() {
    DISARMCOM(0);
    uart().closePort(0);
    install(nullptr);
    reset();
    ::close(slave_);
    ::close(master_);
  }
  int master() const { return master_; }
  std::size_t ringBytes() const { return ring_.size(); }

 private:
  std::vector<char> ring_;
  int master_ = -1, slave_ = -1;
};

void peerWrite(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, data, n);
    if (w < 0) throw std::runtime_error("far end: write failed");
    data += w;
    n -= std::size_t(w);
  }
}

std::string pattern(std::size_t n, int seed = 0) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = char((i * 7 + std::size_t(seed)) % 251);
  return s;
}

void lineRate(benchmark::State& state, Word rate) { state.counters["line_bytes/s"] = benchmark::Counter(rate / 10.0); }

void BM_Send(benchmark::State& state) {
  const Word rate = Word(state.range(0));
  Line line(rate, 1024);
  std::atomic<std::size_t> got{0};
  std::atomic<bool> stop{false};
  std::thread far([&] {
    char buf[4096];
    while (!stop) {
      pollfd p{line.master(), POLLIN, 0};
      if (::poll(&p, 1, 10) > 0) {
        ssize_t n = ::read(line.master(), buf, sizeof buf);
        if (n > 0) got += std::size_t(n);
      }
    }
  });
  const std::string block = pattern(1024);
  std::size_t sent = 0;
  for (auto _ : state) {
    SENDBLOCK(block, Word(block.size()));
    sent += block.size();
  }
  while (got < sent) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  stop = true;
  far.join();
  state.SetBytesProcessed(std::int64_t(sent));
  lineRate(state, rate);
}
BENCHMARK(BM_Send)->ArgName("rate")->Arg(9600)->Arg(38400)->UseRealTime();

void BM_Receive(benchmark::State& state) {
  const Word rate = Word(state.range(0));
  Line line(rate, 4096);
  const std::string block = pattern(1024);
  std::string got(1024, '\0');
  std::size_t received = 0;
  for (auto _ : state) {
    peerWrite(line.master(), block.data(), block.size());
    RECVBLOCK(got, Word(got.size()));
    received += got.size();
  }
  if (got != block || (BUFFERSTATUS(0) & 0x05)) state.SkipWithError("bytes lost or changed");
  state.SetBytesProcessed(std::int64_t(received));
  lineRate(state, rate);
}
BENCHMARK(BM_Receive)->ArgName("rate")->Arg(9600)->Arg(38400)->UseRealTime();

void percentiles(benchmark::State& state, std::vector<double>& us) {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  auto at = [&](double q) { return us[std::min(us.size() - 1, std::size_t(q * double(us.size())))]; };
  state.counters["p50_us"] = at(0.50);
  state.counters["p90_us"] = at(0.90);
  state.counters["p99_us"] = at(0.99);
  state.counters["max_us"] = us.back();
}

void BM_LatencyToRing(benchmark::State& state) {
  Line line(38400, 1024);
  std::vector<double> us;
  char c;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    peerWrite(line.master(), "L", 1);
    while (!(BUFFERSTATUS(0) & 0x02)) {
    }
    const auto t1 = Clock::now();
    const double d = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(d);
    us.push_back(d * 1e6);
    RECVBLOCK({&c, 1}, 1);
  }
  percentiles(state, us);
}
BENCHMARK(BM_LatencyToRing)->UseManualTime()->Iterations(5000);

void BM_LatencyToRecv(benchmark::State& state) {
  Line line(38400, 1024);
  std::vector<double> us;
  std::atomic<int> round{0}, written{0};
  std::atomic<Clock::rep> sentAt{0};
  std::atomic<bool> stop{false};
  std::thread far([&] {
    for (int done = 0;;) {
      while (round.load() == done && !stop) std::this_thread::yield();
      if (stop) return;
      done = round.load();
      std::this_thread::sleep_for(std::chrono::microseconds(200));  // the routine is asleep in its wait by now
      sentAt = Clock::now().time_since_epoch().count();
      peerWrite(line.master(), "L", 1);
      written = done;
    }
  });
  char c;
  int n = 0;
  for (auto _ : state) {
    round = ++n;
    RECVBLOCK({&c, 1}, 1);
    const auto t1 = Clock::now();
    while (written.load() != n) std::this_thread::yield();
    const double d = std::chrono::duration<double>(t1 - Clock::time_point(Clock::duration(sentAt.load()))).count();
    state.SetIterationTime(d);
    us.push_back(d * 1e6);
  }
  stop = true;
  far.join();
  percentiles(state, us);
}
BENCHMARK(BM_LatencyToRecv)->UseManualTime()->Iterations(2000);

// A busy screen that differs from the other one in every cell.
void busy(Screen& s, int variant) {
  for (int r = 1; r <= Screen::kRows; ++r)
    for (int c = 1; c <= Screen::kCols; ++c)
      s.put(r, c, glyph::Glyph('A' + (r + c + variant) % 26),
            Attr(Color((r + c + variant) % 16), Color((r * 3 + variant) % 8)));
}

void BM_BusyDrawing(benchmark::State& state) {
  const auto burst = std::chrono::milliseconds(state.range(0));
  const auto run = std::chrono::seconds(3);
  const auto spacing = std::chrono::nanoseconds(1'000'000'000LL * 10 / 38400);  // 10 bits a byte
  testing::Pty screenPty;
  TerminalBackend terminal(screenPty.out(), screenPty.in(), "xterm-256color");
  Screen a, b;
  busy(a, 0);
  busy(b, 1);
  for (auto _ : state) {
    Line line(38400, 1024);
    const std::size_t total = std::size_t(run / spacing);
    const std::string bytes = pattern(total, 3);
    std::thread far([&] {
      timespec next;
      clock_gettime(CLOCK_MONOTONIC, &next);
      for (std::size_t i = 0; i < total; ++i) {
        next.tv_nsec += long(spacing.count());
        while (next.tv_nsec >= 1'000'000'000) {
          next.tv_nsec -= 1'000'000'000;
          ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        peerWrite(line.master(), &bytes[i], 1);
      }
    });
    std::string got;
    std::size_t presents = 0, mostWaiting = 0;
    bool lostFlag = false;
    const auto end = Clock::now() + run + std::chrono::milliseconds(500);
    while (got.size() < total && Clock::now() < end) {
      const auto until = Clock::now() + burst;
      bool flip = false;
      while (Clock::now() < until) {  // busy drawing: no serial routine is called
        flip = !flip;
        terminal.present(flip ? b : a);
        ++presents;
      }
      const std::int32_t st = BUFFERSTATUS(0);
      lostFlag = lostFlag || (st & 0x04);
      const std::size_t waiting = std::size_t(std::uint32_t(st) >> 16);
      mostWaiting = std::max(mostWaiting, waiting);
      std::string chunk(waiting, '\0');
      RECVBLOCK(chunk, Word(waiting));
      got += chunk;
    }
    far.join();
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < std::min(got.size(), total); ++i) wrong += got[i] != bytes[i];
    state.counters["bytes"] = double(total);
    state.counters["lost"] = double(total - std::min(got.size(), total) + wrong);
    state.counters["lost_flag"] = lostFlag ? 1 : 0;
    state.counters["most_waiting"] = double(mostWaiting);
    state.counters["presents/s"] = double(presents) / std::chrono::duration<double>(run).count();
  }
}
BENCHMARK(BM_BusyDrawing)
    ->ArgName("burst_ms")
    ->Arg(100)
    ->Arg(250)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
}  // namespace kvt::bench

int main(int argc, char** argv) {
  setenv("LC_ALL", "C.UTF-8", 1);
  benchmark::Initialize(&argc, argv);
  benchmark::AddCustomContext("line", "COM1 on a pseudo-terminal through the tty-backed UART");
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
