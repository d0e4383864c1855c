// Another station as a child process: the test station program (testing/station.cc)
// started with a command in the current directory, its output read line by line.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace kvt::testing {

class StationProcess {
 public:
  explicit StationProcess(std::vector<std::string> args) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      std::string exe = std::string(KVT_BIN_DIR) + "/kvt-test-station";
      std::vector<char*> argv{exe.data()};
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(exe.c_str(), argv.data());
      _exit(127);
    }
    close(fds[1]);
    out_ = fdopen(fds[0], "r");
  }
  ~StationProcess() {
    if (pid_ > 0 && out_) kill();
  }
  StationProcess(const StationProcess&) = delete;
  StationProcess& operator=(const StationProcess&) = delete;

  // The next line it printed, with its line end; empty once it is gone.
  std::string line() {
    char buf[256];
    return out_ && std::fgets(buf, sizeof buf, out_) ? std::string(buf) : std::string();
  }
  // Ends it at once (SIGKILL); its exit status as wait() gives it.
  int kill() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    return wait();
  }
  // Its exit status (a signal that ended it as its negative number).
  int wait() {
    int st = 0;
    waitpid(pid_, &st, 0);
    if (out_) std::fclose(out_);
    out_ = nullptr;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
  }

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
};

}  // namespace kvt::testing
