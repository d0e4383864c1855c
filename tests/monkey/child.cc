// One run of a program under the monkey, in a forked child: the monkey's
// console (keys from the shared stream), its printer, the hand-over hook, and
// the program on a thread of its own so that an exception it does not catch
// meets std::terminate at the throw point (monkey.h rule 5).
#include "monkey/child.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

#include "runtime/print/printer.h"
#include "runtime/screen/chain.h"
#include "runtime/screen/console.h"
#include "runtime/screen/window.h"
#include "shared/program.h"

namespace kvt::monkey {
namespace {

// How often the stream answers something other than a key.
constexpr int kPollFindsKeyOneIn = 8;  // a poll (readKey(0)) finds a key waiting
constexpr int kTickOneIn = 40;         // a wait times out: the clock moves one second
constexpr int kNotReadyOneIn = 6;      // the printer-ready check finds the printer out of paper
constexpr int kOpenFailsOneIn = 25;    // a printout cannot start
constexpr int kWriteFailsOneIn = 400;  // the printer stops taking bytes

SharedState* gState = nullptr;

// Thrown by the console when the budget is used, and by the hand-over hook
// where the exec would replace the process. Neither is a std::exception, so the
// programs' own handlers let them pass.
struct BudgetUsed {};
struct HandedOver {};

void note(const std::string& text) {
  const std::size_t n = std::min(text.size(), sizeof gState->failure - 1);
  std::memcpy(gState->failure, text.data(), n);
  gState->failure[n] = '\0';
}

// The calling thread's stack, into the shared block (a signal handler calls it).
void takeStack() { gState->stackDepth = backtrace(gState->stack, SharedState::kStack); }

class MonkeyConsole : public Backend {
 public:
  MonkeyConsole(SharedState& s, const std::vector<RecordFile*>& files) : s_(s), files_(files) {}

  void present(const Screen&) override {}
  void beep() override {}
  void suspend() override {}
  void resume() override {}

  std::optional<Key> readKey(int timeoutMs) override {
    if (s_.keys >= s_.budget) throw BudgetUsed{};
    snapshot();
    noHoldAcrossTheWait();
    if (timeoutMs == 0 && !s_.mix.oneIn(kPollFindsKeyOneIn)) return std::nullopt;
    if (timeoutMs > 0 && s_.mix.oneIn(kTickOneIn)) {
      clock::advance(1);
      s_.clock = clock::now();
      ++s_.ticks;
      s_.logEvent(kTick);
      s_.progress.fetch_add(1, std::memory_order_relaxed);
      return std::nullopt;
    }
    const Key k = s_.mix.next();
    ++s_.keys;
    const int depth = Window::depth();
    s_.deepestWindow = std::max(s_.deepestWindow, depth);
    ++s_.keysAtDepth[std::min(depth, SharedState::kDepths - 1)];
    s_.logEvent(int(k));
    s_.progress.fetch_add(1, std::memory_order_relaxed);
    return k;
  }

 private:
  // The screen as the program shows it while it waits: what a failure report shows.
  void snapshot() {
    const Screen& screen = kvt::screen();
    s_.cursorRow = screen.cursorVisible() ? screen.cursorRow() : 0;
    s_.cursorCol = screen.cursorVisible() ? screen.cursorCol() : 0;
    if (screen.version() == s_.screenVersion) return;
    s_.screenVersion = screen.version();
    for (int r = 0; r < Screen::kRows; ++r)
      for (int c = 0; c < Screen::kCols; ++c) s_.screen[r][c] = screen.at(r + 1, c + 1).glyph;
  }

  // A hold is a write transaction: held while the user is asked for a key, it
  // would keep every other station out for as long as the user takes.
  void noHoldAcrossTheWait() {
    for (const RecordFile* f : files_) {
      if (!f->held()) continue;
      takeStack();
      note("the program waits for a key while it holds " + f->name());
      _exit(kHeldAtKey);
    }
  }

  SharedState& s_;
  const std::vector<RecordFile*>& files_;
};

// The file printer of Options::printer, sometimes out of paper, sometimes
// failing to start or to take bytes.
class MonkeyPrinter : public printer::Sink {
 public:
  MonkeyPrinter(std::unique_ptr<printer::Sink> real, SharedState& s) : real_(std::move(real)), s_(s) {}

  printer::Status status() override {
    if (s_.mix.oneIn(kNotReadyOneIn)) {
      refused(kPrinterNotReady);
      printer::Status st;
      st.paperOut = true;
      st.detail = "out of paper";
      return st;
    }
    return real_->status();
  }
  void open() override {
    if (s_.mix.oneIn(kOpenFailsOneIn)) {
      refused(kPrinterOpenFailed);
      throw printer::Error("printer: the printout could not start (injected by the key monkey)");
    }
    real_->open();
    ++s_.printouts;
  }
  void write(std::string_view bytes) override {
    if (s_.mix.oneIn(kWriteFailsOneIn)) {
      refused(kPrinterWriteFailed);
      throw printer::Error("printer: the printer stopped taking bytes (injected by the key monkey)");
    }
    real_->write(bytes);
  }
  void close() override { real_->close(); }

 private:
  void refused(Event e) {
    ++s_.printerRefusals;
    s_.logEvent(e);
  }
  std::unique_ptr<printer::Sink> real_;
  SharedState& s_;
};

std::string demangle(const char* name) {
  int status = 0;
  char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  std::string out = status == 0 && plain ? plain : name;
  std::free(plain);
  return out;
}

// An exception nobody caught: std::terminate runs while the thrower's frames
// are still there (nothing on the program's thread takes it).
[[noreturn]] void onTerminate() {
  takeStack();
  int code = kEscaped;
  std::string text = "std::terminate without an exception";
  if (std::exception_ptr e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const ProgramStop& stop) {
      code = kStopped;
      text = std::string("kvt::ProgramStop: ") + stop.what();
    } catch (const std::exception& x) {
      text = demangle(typeid(x).name()) + ": " + x.what();
    } catch (...) {
      const std::type_info* t = abi::__cxa_current_exception_type();
      text = t ? demangle(t->name()) : "an exception of unknown type";
    }
  }
  note(text);
  _exit(code);
}

// A fatal signal: the stack, then the signal's default action (the supervisor
// sees the signal). SIGUSR1 is the supervisor asking a hung run for its stack.
void onSignal(int sig) {
  takeStack();
  if (sig == SIGUSR1) {
    gState->stackReady.store(1);
    return;
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

void installSignalHandlers() {
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGUSR1, &sa, nullptr);
  sa.sa_flags = SA_RESETHAND | SA_NODEFER;
  sigaction(SIGABRT, &sa, nullptr);
  // A sanitizer reports these itself, better.
  if (!kUnderSanitizer)
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigaction(sig, &sa, nullptr);
}

struct Run {
  const Program* program;
  int exit = kLeft;
};

void* programThread(void* arg) {
  Run& run = *static_cast<Run*>(arg);
  sigset_t usr1;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  pthread_sigmask(SIG_UNBLOCK, &usr1, nullptr);
  // Only the monkey's own two exceptions are taken here: anything else finds no
  // handler on this thread and ends in onTerminate at its throw point.
  try {
    if (run.program->startUp && run.program->startUp() == StartUp::Failed) {
      run.exit = kStartFailed;
    } else {
      run.program->home();
      ++gState->returns;
      run.exit = kLeft;
    }
  } catch (const BudgetUsed&) {
    run.exit = kBudgetUsed;
  } catch (const HandedOver&) {
    ++gState->handOvers;
    run.exit = kLeft;
  }
  return nullptr;
}

}  // namespace

void runChild(const Program& program, const Options& options, SharedState& state) {
  gState = &state;
#if defined(__SANITIZE_ADDRESS__)
  // A sanitizer's report of a run goes to the run's standard error, which the
  // supervisor reads and judges, not to the log files of the test command.
  __sanitizer_set_report_path("stderr");
#endif
  void* warm[1];
  backtrace(warm, 1);  // loads the unwinder now, not inside a signal handler
  std::set_terminate(onTerminate);
  installSignalHandlers();
  sigset_t usr1;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  sigprocmask(SIG_UNBLOCK, &usr1, nullptr);
  pthread_sigmask(SIG_BLOCK, &usr1, nullptr);  // the program's thread takes it

  if (chdir(options.office.c_str()) != 0) {
    note("cannot enter the office directory " + options.office);
    _exit(kStartFailed);
  }
  clock::setFixed(state.clock);
  if (program.beforeRun) {
    if (const std::string failed = program.beforeRun(); !failed.empty()) {
      note(failed);
      _exit(kOfficeFailed);
    }
  }
  setenv("KVT_PRINTER", options.printer.c_str(), 1);
  printer::setCurrentForTesting(std::make_unique<MonkeyPrinter>(printer::sinkFor(options.printer), state));
  setChainHook([](std::string_view name) -> std::string {
    // chain()'s own check of the program folder, then the end of the run where
    // the exec would replace the process.
    const std::string path = programFolder() + "/" + std::string(name);
    if (access(path.c_str(), X_OK) != 0) {
      const int e = errno;
      ++gState->failedHandOvers;
      return e == ENOENT ? std::string("not installed") : std::string(std::strerror(e));
    }
    throw HandedOver{};
  });
  screen().clear();
  console::setIdle({});
  console::install(std::make_unique<MonkeyConsole>(state, program.files));
  requestCode = kRequestDone;
  messageLine = "";

  Run run{&program};
  pthread_t thread;
  if (pthread_create(&thread, nullptr, programThread, &run) != 0) {
    note("cannot start the program's thread");
    _exit(kStartFailed);
  }
  pthread_join(thread, nullptr);
  for (RecordFile* f : program.files)
    if (f->isOpen()) f->close();
  console::install(nullptr);
  _exit(run.exit);
}

}  // namespace kvt::monkey
