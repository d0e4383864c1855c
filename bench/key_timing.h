// What the list benchmarks on the headless console share: one office folder per
// size, built the first time it is needed and removed at exit, and the per-key
// figures (median, p99 and maximum in µs) with the summary of both sizes side
// by side that the program prints at the end.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "shared/program.h"

namespace kvt::bench {

// One folder per size under one root (BenchRoot: removed at exit unless
// KVT_BENCH_DIR names it). use(n) builds the size's folder on first use (build(n) runs
// inside it), makes it the current directory and opens the program's files.
class SizedOffices {
 public:
  struct Steps {
    std::string prefix;                       // of the folders' names under $TMPDIR
    std::function<void(std::int64_t)> build;  // the data files of n records, closed after
    std::function<StartUp()> open;            // the program's start-up opening of its files
    std::function<void()> close;              // closes every file the program opened
  };
  explicit SizedOffices(Steps steps)
      : steps_(std::move(steps)), root_(steps_.prefix), home_(std::filesystem::current_path()) {}
  SizedOffices(const SizedOffices&) = delete;
  SizedOffices& operator=(const SizedOffices&) = delete;
  ~SizedOffices() {
    steps_.close();
    std::error_code ec;
    std::filesystem::current_path(home_, ec);
  }

  void use(std::int64_t n) {
    if (current_ == n) return;
    steps_.close();
    auto it = dirs_.find(n);
    if (it == dirs_.end()) {
      const std::string dir = root_.path() + "/" + std::to_string(n);
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);  // a kept root's earlier run
      if (!std::filesystem::create_directories(dir, ec)) failHard("cannot make " + dir);
      it = dirs_.emplace(n, dir).first;
      enter(it->second);
      const auto t0 = std::chrono::steady_clock::now();
      steps_.build(n);
      buildSeconds_[n] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    } else {
      enter(it->second);
    }
    if (steps_.open() == StartUp::Failed) failHard("the program's files do not open");
    current_ = n;
  }
  double buildSeconds(std::int64_t n) const {
    auto it = buildSeconds_.find(n);
    return it == buildSeconds_.end() ? 0 : it->second;
  }

 private:
  static void enter(const std::string& dir) {
    if (chdir(dir.c_str()) != 0) failHard("cannot enter " + dir);
  }
  Steps steps_;
  BenchRoot root_;
  std::filesystem::path home_;
  std::map<std::int64_t, std::string> dirs_;
  std::map<std::int64_t, double> buildSeconds_;
  std::int64_t current_ = 0;
};

struct KeyFigures {
  double median = 0, p99 = 0, max = 0;
  std::size_t keys = 0;
};

// name -> size -> the figures of every run, for the summary at the end.
inline std::map<std::string, std::map<std::int64_t, std::vector<KeyFigures>>>& keySummary() {
  static std::map<std::string, std::map<std::int64_t, std::vector<KeyFigures>>> s;
  return s;
}

// Of the runs of one benchmark, those of the reported length (the shorter ones
// only found the iteration count; repetitions repeat the reported length): the
// median of their medians and of their p99s.
inline KeyFigures reportedKeys(std::vector<KeyFigures> runs) {
  std::size_t keys = 0;
  for (const KeyFigures& f : runs) keys = std::max(keys, f.keys);
  std::erase_if(runs, [&](const KeyFigures& f) { return f.keys != keys; });
  auto middle = [&](double KeyFigures::*m) {
    std::vector<double> v;
    for (const KeyFigures& f : runs) v.push_back(f.*m);
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  return {middle(&KeyFigures::median), middle(&KeyFigures::p99), middle(&KeyFigures::max), keys};
}

// The run's per-key times (µs) as counters, kept for the summary under the name
// and the run's size (state.range(0)).
inline void reportKeys(benchmark::State& state, const std::string& name, std::vector<double> us) {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  auto at = [&](double q) { return us[std::min(us.size() - 1, std::size_t(q * double(us.size() - 1) + 0.5))]; };
  KeyFigures f{at(0.5), at(0.99), us.back(), us.size()};
  state.counters["median_us"] = f.median;
  state.counters["p99_us"] = f.p99;
  state.counters["max_us"] = f.max;
  state.counters["keys"] = double(us.size());
  keySummary()[name][state.range(0)].push_back(f);
}

// The medians (and p99) of the two sizes side by side, with the ratio of the
// medians; false, printing nothing, when no benchmark ran at both sizes.
inline bool printKeySummary(std::int64_t small, std::int64_t large, const char* nameHeading, int nameWidth,
                            const char* smallHeading, const char* largeHeading, int valueWidth) {
  bool any = false;
  for (auto& [name, bySize] : keySummary()) any |= bySize.count(small) && bySize.count(large);
  if (!any) return false;
  std::printf("\nper key, median (p99) in microseconds\n");
  std::printf("%-*s %*s %*s %8s\n", nameWidth, nameHeading, valueWidth, smallHeading, valueWidth, largeHeading,
              "ratio");
  for (auto& [name, bySize] : keySummary()) {
    if (!bySize.count(small) || !bySize.count(large)) continue;
    const KeyFigures a = reportedKeys(bySize[small]), b = reportedKeys(bySize[large]);
    char sa[32], sb[32];
    std::snprintf(sa, sizeof sa, "%.1f (%.1f)", a.median, a.p99);
    std::snprintf(sb, sizeof sb, "%.1f (%.1f)", b.median, b.p99);
    std::printf("%-*s %*s %*s %8.2f\n", nameWidth, name.c_str(), valueWidth, sa, valueWidth, sb, b.median / a.median);
  }
  return true;
}

}  // namespace kvt::bench
