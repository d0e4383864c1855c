// Benchmark jobs as child processes, timed and measured: a job runs through a
// small runner (the benchmark program started again with --job), which reports
// its exit status, wall time and peak resident memory (ru_maxrss). A process
// forked from the benchmark itself would start with the benchmark's memory as
// its own peak; one forked from the small runner does not.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_common.h"

namespace kvt::bench {

using Clock = std::chrono::steady_clock;

inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

inline std::string binDir() { return std::filesystem::canonical("/proc/self/exe").parent_path(); }

struct Job {
  double seconds = 0;
  double maxRssMb = 0;
  int status = -1;  // the exit status, -1 when it did not exit
};

// The job runner: this program started again as
//   <bench> --job RESULT DIR IN OUT ERR COMMAND...
// runs COMMAND in DIR with its standard streams from and to the files IN, OUT and
// ERR, and writes its exit status, wall seconds and peak memory in kB to RESULT.
inline int jobMain(int argc, char** argv) {
  if (argc < 8) return 2;
  const auto t0 = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    if (chdir(argv[3]) != 0) _exit(126);
    const int in = ::open(argv[4], O_RDONLY);
    const int out = ::open(argv[5], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(argv[6], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0), dup2(out, 1), dup2(err, 2);
    execvp(argv[7], argv + 7);
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  if (wait4(pid, &status, 0, &ru) != pid) return 1;
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  FILE* f = std::fopen(argv[2], "w");
  if (!f) return 1;
  std::fprintf(f, "%d %.6f %ld\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1, seconds, ru.ru_maxrss);
  return std::fclose(f) == 0 ? 0 : 1;
}

// Runs argv in dir with stdin from inPath and stdout to outPath (both may be
// /dev/null), stderr to errPath, through the job runner.
inline Job runJob(const std::vector<std::string>& argv, const std::string& dir, const std::string& inPath,
                  const std::string& outPath, const std::string& errPath = "/dev/null") {
  static const std::string self = std::filesystem::canonical("/proc/self/exe");
  const std::string result = dir + "/.job-result";
  std::vector<std::string> all = {self, "--job", result, dir, inPath, outPath, errPath};
  all.insert(all.end(), argv.begin(), argv.end());
  std::vector<char*> args;
  for (std::string& a : all) args.push_back(a.data());
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) failHard("fork failed");
  if (pid == 0) {
    execv(self.c_str(), args.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    failHard("the job runner failed for " + argv[0]);
  Job j;
  long kb = 0;
  FILE* f = std::fopen(result.c_str(), "r");
  if (!f || std::fscanf(f, "%d %lf %ld", &j.status, &j.seconds, &kb) != 3) failHard("no result of " + argv[0]);
  std::fclose(f);
  std::filesystem::remove(result);
  j.maxRssMb = static_cast<double>(kb) / 1024.0;
  return j;
}

}  // namespace kvt::bench
