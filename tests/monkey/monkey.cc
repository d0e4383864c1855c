// The monkey's supervisor: the shared block, one fork per run of the program,
// the watchdog, and the reports.
#include "monkey/monkey.h"

#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <new>
#include <sstream>
#include <thread>
#include <vector>

#include "monkey/child.h"
#include "monkey/shared_state.h"
#include "runtime/base/date.h"
#include "runtime/base/glyphs.h"
#include "runtime/screen/keys.h"

namespace kvt::monkey {
namespace {

using Clock = std::chrono::steady_clock;

// The moment the monkey's clock starts: a weekday morning after the demo
// office's last transactions. (A function: the date module's tables are not
// there yet while this file's globals are made.)
clock::Moment startMoment() { return {dayNumber(2026, 12, 22).value(), 9 * 3600 + 30 * 60}; }

// Each program gets its own stream from the one seed.
std::uint64_t streamSeed(std::uint64_t seed, const std::string& name) {
  // Each byte is xored in before the multiplication, so the order of the letters counts: "ab" and
  // "ba" give different streams. The loop reads unsigned char because a signed one would extend
  // its sign bit into the hash for bytes above 127.
  std::uint64_t h = 1469598103934665603ULL;  // FNV-1a
  for (unsigned char c : name) h = (h ^ c) * 1099511628211ULL;
  return seed ^ h;
}

// Returns false and leaves *value alone when the variable is unset, empty, out of range or
// followed by other text ("12x"), so a caller's default survives bad input.
bool numberFromEnvironment(const char* name, unsigned long long* value) {
  const char* text = std::getenv(name);
  if (!text || !*text) return false;
  char* end = nullptr;
  // strtoull signals overflow through errno and does not clear it on success, so an old error left
  // there would reject a good number.
  errno = 0;
  const unsigned long long v = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0') return false;
  *value = v;
  return true;
}

// A newline at the end adds no empty line, but empty lines inside the text are kept: "a\n\nb\n"
// gives "a", "" and "b".
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string joined(std::vector<std::string>::const_iterator from, std::vector<std::string>::const_iterator to) {
  std::string out;
  for (auto it = from; it != to; ++it) out += (out.empty() ? "" : "\n") + *it;
  return out;
}

std::string firstLines(const std::string& text, std::size_t n) {
  const auto lines = linesOf(text);
  // The min keeps the end iterator inside the vector when the text has fewer than n lines;
  // lastLines needs it for its start in the same way.
  return joined(lines.begin(), lines.begin() + std::ptrdiff_t(std::min(n, lines.size())));
}

std::string lastLines(const std::string& text, std::size_t n) {
  const auto lines = linesOf(text);
  return joined(lines.end() - std::ptrdiff_t(std::min(n, lines.size())), lines.end());
}

// The watchdog: waits for a run to end while keys keep being taken; a run that
// takes no key for the hang limit is asked for its stack (SIGUSR1, answered by
// the child's handler) and killed. Its clock goes on from run to run.
class Watchdog {
 public:
  // The limit starts to count here, before the first fork, so a first run that never asks for a
  // key is caught as well.
  Watchdog(SharedState& s, int hangSeconds) : s_(s), limit_(hangSeconds), last_(Clock::now()) {}

  // True while keys are taken often enough.
  bool lively() {
    // The child's readKey raises this counter for a key and for a clock tick, but not for a poll
    // that finds nothing, so a program that only polls in vain counts as hung. Relaxed order is
    // enough because only the change of the number matters here.
    const long p = s_.progress.load(std::memory_order_relaxed);
    const auto now = Clock::now();
    if (p != seen_) {
      seen_ = p;
      last_ = now;
      return true;
    }
    return now - last_ <= limit_;
  }

  // Waits for the child; true with its status when it ended, false when it hung
  // (it is killed and reaped then).
  bool wait(pid_t pid, int* status) {
    // The descriptor becomes readable when the child exits, so poll wakes at once instead of at
    // its next timeout. Where the kernel lacks the call it is -1, and the loop sleeps 1 ms between
    // checks instead.
    const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
    bool ended = false;
    // waitpid is asked before lively(), so a child that has already ended is reported as ended
    // even if the limit ran out in the meantime.
    while (!(ended = waitpid(pid, status, WNOHANG) == pid) && lively()) {
      if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        // The timeout of 100 ms brings the loop back to lively() while the child is still running;
        // without it a hung child would block the supervisor for good.
        poll(&p, 1, 100);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    if (pidfd >= 0) close(pidfd);
    if (ended) return true;
    kill(pid, SIGUSR1);
    // Waits at most 200 times 10 ms, about 2 seconds, for the handler to store the stack. A child
    // too stuck to answer is killed without one. Until the waitpid below reaps the child its pid
    // cannot be reused, so both signals reach the right process.
    for (int i = 0; i < 200 && !s_.stackReady.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(pid, SIGKILL);
    waitpid(pid, status, 0);
    return false;
  }

 private:
  SharedState& s_;
  std::chrono::seconds limit_;
  Clock::time_point last_;
  // Differs from a count that starts at zero, so the first call of lively() takes it as progress.
  long seen_ = -1;
};

// The children's standard error, kept in a scratch file: passed on to ours after
// each run, and searched for a sanitizer's report (undefined behaviour is only
// reported there; the run goes on after it).
class ChildOutput {
 public:
  // If no scratch file can be made, file_ is null: the children then write straight to our
  // standard error, and drain() returns "".
  ChildOutput() : file_(std::tmpfile()) {}
  ~ChildOutput() {
    if (file_) std::fclose(file_);
  }
  // A copy would close the same FILE a second time in its destructor.
  ChildOutput(const ChildOutput&) = delete;
  ChildOutput& operator=(const ChildOutput&) = delete;

  // In the child: standard error goes to the file.
  void takeOver() {
    // The fork shares the file's offset between parent and children, so each run writes on after
    // the output of the run before.
    if (file_) dup2(fileno(file_), STDERR_FILENO);
  }
  // What the last run wrote, also written to our standard error.
  std::string drain() {
    std::string text;
    if (!file_) return text;
    char buf[4096];
    // pread uses its own position and leaves the shared offset to the children. read_ stays at the
    // end of what was read, so the next call returns only the next run's output.
    for (ssize_t n; (n = pread(fileno(file_), buf, sizeof buf, read_)) > 0; read_ += n) text.append(buf, size_t(n));
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stderr);
    return text;
  }

 private:
  std::FILE* file_;
  off_t read_ = 0;
};

// The first lines of a sanitizer's report in a run's output, or "".
std::string sanitizerReport(const std::string& said) {
  // The marks are tried in this order, not by their place in the text: a runtime error is returned
  // even when an AddressSanitizer report stands before it.
  for (const char* mark : {"runtime error:", "ERROR: AddressSanitizer", "ERROR: LeakSanitizer"}) {
    const auto at = said.find(mark);
    if (at == std::string::npos) continue;
    // Goes back to the start of the line with the mark, because the source position stands before
    // the words "runtime error:".
    const auto from = said.rfind('\n', at);
    return firstLines(said.substr(from == std::string::npos ? 0 : from + 1), 3);
  }
  return "";
}

std::string eventName(int e) {
  switch (e) {
    case kTick: return "(tick)";
    case kPrinterNotReady: return "[printer not ready]";
    case kPrinterOpenFailed: return "[printout failed to start]";
    case kPrinterWriteFailed: return "[printer stopped]";
    default: {
      const std::string name = keyName(Key(e));
      // The names are printed with blanks between them, where a bare blank would not be seen.
      return name == " " ? "Space" : name;
    }
  }
}

// The frames of a stack, with file and line for this executable's frames
// (addr2line; the children were forked from this process, so the addresses are
// this process's too) and the nearest symbol for the others.
std::string symbolise(void* const* frames, int depth) {
  if (depth <= 0) return "";
  Dl_info self{};
  // The load address of this function's own module tells the executable's frames from those of
  // shared libraries.
  dladdr(reinterpret_cast<void*>(&symbolise), &self);
  std::string exe;
  {
    std::error_code ec;
    // On an error the path is empty, and addr2line is then not run.
    exe = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  }
  std::ostringstream addresses;
  for (int i = 0; i < depth; ++i) {
    Dl_info info{};
    // addr2line wants offsets in the file, so the load address is taken off. One more is taken off
    // because a frame holds the return address, which may already belong to the next source line:
    // base 0x4000 and frame 0x6235 give 0x2234.
    if (dladdr(frames[i], &info) && info.dli_fbase == self.dli_fbase)
      addresses << " 0x" << std::hex
                << (reinterpret_cast<std::uintptr_t>(frames[i]) - reinterpret_cast<std::uintptr_t>(info.dli_fbase) - 1);
  }
  std::vector<std::string> resolved;  // one entry per frame of this executable, inlined callers with it
  if (!exe.empty() && !addresses.str().empty()) {
    const std::string cmd = "addr2line -C -f -p -i -e '" + exe + "'" + addresses.str() + " 2>/dev/null";
    if (FILE* p = popen(cmd.c_str(), "r")) {
      char line[1024];
      while (std::fgets(line, sizeof line, p)) {
        std::string l = line;
        if (!l.empty() && l.back() == '\n') l.pop_back();
        // An inlined caller is joined to the entry of its frame. As an entry of its own it would
        // shift the frames after it onto the wrong lines.
        if (l.rfind(" (inlined by) ", 0) == 0 && !resolved.empty()) resolved.back() += "\n        " + l.substr(1);
        else resolved.push_back(l);
      }
      pclose(p);
    }
  }
  std::ostringstream out;
  // Counts only this executable's frames, in the order in which their addresses were passed above.
  // When addr2line gave nothing, these frames too fall back to the symbol from dladdr.
  std::size_t next = 0;
  for (int i = 0; i < depth; ++i) {
    Dl_info info{};
    const bool found = dladdr(frames[i], &info);
    out << "  #" << i << " ";
    if (found && info.dli_fbase == self.dli_fbase && next < resolved.size()) {
      out << resolved[next++];
    } else if (found) {
      out << (info.dli_fname ? info.dli_fname : "?") << " " << (info.dli_sname ? info.dli_sname : "") << " "
          << frames[i];
    } else {
      out << frames[i];
    }
    out << "\n";
  }
  return out.str();
}

std::string kindText(Outcome::Kind k) {
  switch (k) {
    case Outcome::Kind::Done: return "done";
    case Outcome::Kind::Crashed: return "the program crashed";
    case Outcome::Kind::Escaped: return "an exception escaped the program";
    case Outcome::Kind::Stopped: return "the program stopped (ProgramStop) with a healthy office";
    case Outcome::Kind::StartFailed: return "the program's start-up failed";
    case Outcome::Kind::Hung: return "the program hung";
    case Outcome::Kind::HeldAtKey: return "the program held a file while it waited for a key";
    case Outcome::Kind::Undefined: return "the sanitizer reported undefined behaviour";
    case Outcome::Kind::OfficeFailed: return "the office could not be made ready for the next run";
  }
  return "?";
}

// Call it when the last child has been reaped, since it reads the shared block without any
// locking.
void collect(const SharedState& s, Outcome& out) {
  out.keys = s.keys;
  out.ticks = s.ticks;
  out.handOvers = s.handOvers;
  out.failedHandOvers = s.failedHandOvers;
  out.returns = s.returns;
  out.printouts = s.printouts;
  out.printerRefusals = s.printerRefusals;
  out.deepestWindow = s.deepestWindow;
  out.keysAtDepth.assign(s.keysAtDepth, s.keysAtDepth + SharedState::kDepths);
  while (!out.keysAtDepth.empty() && out.keysAtDepth.back() == 0) out.keysAtDepth.pop_back();
  // The log is a ring, and s.logged counts all events ever written. With 1000 logged and kLastKeys
  // at 40, events 960 to 999 are read, oldest first. Ticks and printer refusals are among them.
  const long first = std::max(0L, s.logged - long(kLastKeys));
  for (long i = first; i < s.logged; ++i) out.lastKeys.push_back(eventName(s.log[i % SharedState::kLog]));
  out.cursorRow = s.cursorRow;
  out.cursorCol = s.cursorCol;
  for (int r = 0; r < Screen::kRows; ++r) {
    std::string row = glyph::toUtf8(std::string_view(reinterpret_cast<const char*>(s.screen[r]), Screen::kCols));
    while (!row.empty() && row.back() == ' ') row.pop_back();
    out.screen.push_back(row);
  }
}

}  // namespace

Options optionsFromEnvironment() {
  Options o;
  unsigned long long v = 0;
  if (numberFromEnvironment("KVT_MONKEY_SEED", &v)) o.seed = v;
  if (numberFromEnvironment("KVT_MONKEY_KEYS", &v)) o.keys = long(v);
  // A limit of 0 is ignored, as it would call a run hung as soon as a check saw no new key.
  if (numberFromEnvironment("KVT_MONKEY_HANG_SECONDS", &v) && v > 0) o.hangSeconds = int(v);
  return o;
}

Outcome run(const Program& program, const Options& options) {
  Outcome out;
  void* block = mmap(nullptr, sizeof(SharedState), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) {
    out.kind = Outcome::Kind::StartFailed;
    out.what = std::string("cannot map the shared block: ") + std::strerror(errno);
    return out;
  }
  // The block outlives each child, so the next run goes on with the key stream, the clock and the
  // counts where the last one left them.
  SharedState& s = *new (block) SharedState(streamSeed(options.seed, program.name), options.keys);
  s.clock = startMoment();
  ChildOutput output;
  Watchdog watchdog(s, options.hangSeconds);

  const auto started = Clock::now();
  long runsWithoutKeys = 0;
  for (;;) {
    // Text still buffered at the fork would be copied into the child and could come out twice.
    std::fflush(nullptr);
    const long keysBefore = s.keys;
    const pid_t pid = fork();
    if (pid < 0) {
      out.kind = Outcome::Kind::Crashed;
      out.what = std::string("fork failed: ") + std::strerror(errno);
      break;
    }
    if (pid == 0) {
      output.takeOver();
      // Does not return, so the child never reaches the supervisor's code below.
      runChild(program, options, s);
    }
    ++out.runs;
    int status = 0;
    const bool ended = watchdog.wait(pid, &status);
    const std::string said = output.drain();
    // Comes before the tests of status, which after a hang only shows our own SIGKILL.
    if (!ended) {
      out.kind = Outcome::Kind::Hung;
      out.what = "no key taken for " + std::to_string(options.hangSeconds) + " s after key " + std::to_string(s.keys);
      if (runsWithoutKeys > 0)
        out.what += "; the " + std::to_string(runsWithoutKeys) + " runs before left without taking a key";
      break;
    }
    // Tested before the exit status, because a run can report undefined behaviour and still end
    // normally.
    if (const std::string report = sanitizerReport(said); !report.empty()) {
      out.kind = report.find("runtime error") != std::string::npos ? Outcome::Kind::Undefined : Outcome::Kind::Crashed;
      out.what = report;
      break;
    }
    if (WIFSIGNALED(status)) {
      out.kind = Outcome::Kind::Crashed;
      out.what = "killed by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
      break;
    }
    const int code = WEXITSTATUS(status);
    // A program may leave on the very last key of the budget. Without the second test it would be
    // started again with no keys left to take.
    if (code == kBudgetUsed || (code == kLeft && s.keys >= s.budget)) break;
    if (code == kLeft) {
      runsWithoutKeys = s.keys == keysBefore ? runsWithoutKeys + 1 : 0;
      // A program that leaves without taking a key makes no progress either:
      // the watchdog's clock goes on across runs.
      if (!watchdog.lively()) {
        out.kind = Outcome::Kind::Hung;
        out.what = "no key taken for " + std::to_string(options.hangSeconds) + " s: the last " +
                   std::to_string(runsWithoutKeys) + " runs of the program left without taking a key";
        break;
      }
      continue;
    }
    out.kind = code == kEscaped        ? Outcome::Kind::Escaped
               : code == kStopped      ? Outcome::Kind::Stopped
               : code == kStartFailed  ? Outcome::Kind::StartFailed
               : code == kOfficeFailed ? Outcome::Kind::OfficeFailed
               : code == kHeldAtKey    ? Outcome::Kind::HeldAtKey
                                       : Outcome::Kind::Crashed;
    // The child's own note says more than a number; it is empty when the child ended without
    // calling note().
    out.what = s.failure[0] ? std::string(s.failure) : "exited with status " + std::to_string(code);
    if (!said.empty()) out.what += "; it said: " + lastLines(said, 5);
    break;
  }
  out.seconds = std::chrono::duration<double>(Clock::now() - started).count();
  collect(s, out);
  if (out.kind != Outcome::Kind::Done) out.stack = symbolise(s.stack, s.stackDepth);
  std::error_code ec;
  // With no printout the file may not exist; the error code then makes the size 0 instead of
  // throwing.
  const auto size = std::filesystem::file_size(options.printer, ec);
  out.printedBytes = ec ? 0 : long(size);
  // Placement new needs the destructor called by hand. Everything read from s, the stack included,
  // has to be taken before this point.
  s.~SharedState();
  munmap(block, sizeof(SharedState));
  return out;
}

std::string Outcome::summary() const {
  std::ostringstream o;
  o << keys << " keys in " << std::fixed << std::setprecision(1) << seconds << " s (" << std::setprecision(0)
    << (seconds > 0 ? double(keys) / seconds : 0.0) << " keys/s); " << runs << " runs (" << handOvers << " hand-overs, "
    << returns << " returns), " << failedHandOvers << " hand-overs to programs not installed; " << ticks
    << " clock seconds; " << printouts << " printouts, " << printedBytes << " bytes, " << printerRefusals
    << " printer refusals; keys by windows open:";
  // The child counts deeper windows in the last bucket, hence its "+": with 8 buckets the last
  // would print as "7+=".
  for (std::size_t d = 0; d < keysAtDepth.size(); ++d)
    o << " " << d << (d + 1 == std::size_t(SharedState::kDepths) ? "+" : "") << "=" << keysAtDepth[d];
  return o.str();
}

// The hint gives the number of keys taken, not the budget: the stream depends on the seed and the
// draws alone, so a failure after 1234 of 50000 keys is replayed with 1234.
std::string reproduceHint(const Program& program, const Options& options, const Outcome& outcome) {
  std::ostringstream o;
  o << "seed " << options.seed << ", " << outcome.keys << " of " << options.keys << " keys taken, run " << outcome.runs
    << " of the program\n"
    << "reproduce: KVT_MONKEY_SEED=" << options.seed << " KVT_MONKEY_KEYS=" << outcome.keys
    << " monkey_tests --gtest_filter='*" << program.name << "*'\n"
    << "last " << outcome.lastKeys.size() << " keys, oldest first:";
  for (const std::string& k : outcome.lastKeys) o << " " << k;
  o << "\n";
  return o.str();
}

// A cursorRow of 0 stands for a hidden cursor, since the screen's rows count from 1, as do the row
// numbers printed here.
std::string Outcome::describe(const Program& program, const Options& options) const {
  std::ostringstream o;
  o << program.name << ": " << kindText(kind) << (what.empty() ? "" : ": ") << what << "\n"
    << reproduceHint(program, options, *this) << "screen at the last key (cursor "
    << (cursorRow ? "at row " + std::to_string(cursorRow) + ", column " + std::to_string(cursorCol) : "hidden")
    << "):\n";
  for (std::size_t r = 0; r < screen.size(); ++r) o << std::setw(2) << r + 1 << "|" << screen[r] << "\n";
  if (!stack.empty()) o << "stack:\n" << stack;
  return o.str();
}

}  // namespace kvt::monkey
