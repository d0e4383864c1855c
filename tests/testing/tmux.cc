// The tmux test harness: tmux runs as a child process with an argument vector
// (no shell in between), its output read through a pipe.
#include "testing/tmux.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "testing/temp_dir.h"

extern char** environ;

namespace kvt::testing {
namespace {

// One name serves all sessions, since each has a server on its own socket and the names cannot
// clash.
constexpr const char* kSession = "kvt";

// The environment of tmux and so of its panes: UTF-8, and no trace of a tmux
// the tests themselves might run in.
const std::vector<std::string>& tmuxEnvironment() {
  // Built at the first call and kept: a later setenv in a test does not reach tmux. The strings
  // live as long as the program, so run() can hand out pointers into them.
  static const std::vector<std::string> env = [] {
    std::vector<std::string> e;
    for (char** p = environ; *p; ++p) {
      std::string_view v(*p);
      // An inherited LC_ALL is dropped here, so that the one appended below is the sole entry of
      // that name.
      if (v.starts_with("TMUX=") || v.starts_with("TMUX_PANE=") || v.starts_with("LC_ALL=")) continue;
      e.emplace_back(v);
    }
    e.emplace_back("LC_ALL=C.UTF-8");
    return e;
  }();
  return env;
}

// Runs argv, returns its exit status (-1 when it could not run) and its output.
int run(const std::vector<std::string>& args, std::string* out) {
  int fds[2];
  // With O_CLOEXEC the child keeps just the copy that dup2 puts on descriptor 1, and programs
  // spawned by other threads do not inherit the write end, which would hold the pipe open.
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& e : tmuxEnvironment()) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    return -1;
  }
  // The output is read to its end before waitpid: a child with more output than the pipe holds
  // would otherwise block and never exit. The end is seen because the parent has closed its own
  // write end by now.
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) != 0) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (out) out->append(buf, size_t(n));
  }
  ::close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal gives -1, the same as one that could not be started.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One UTF-8 character starting at s[i]; advances i.
std::string utf8Char(const std::string& s, size_t& i) {
  // The lead byte tells the length: 0xE2 >> 4 is 14, so three bytes. A stray continuation byte
  // counts as one character, so i always moves on. At a cut-off end substr gives what is left and
  // i may pass the end of s, which the caller's i < s.size() test allows for.
  unsigned char c = static_cast<unsigned char>(s[i]);
  size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  std::string ch = s.substr(i, len);
  i += len;
  return ch;
}

// Applies the parameters of one SGR sequence to st from left to right, so later ones win: {0, 1,
// 33, 44} resets, then gives bold, fg 3 and bg 4. No parameters at all mean a reset, as in ESC[m.
// Numbers without a branch leave st as it is.
void applySgr(const std::vector<int>& p, PaneCell& st) {
  if (p.empty()) {
    st = PaneCell{};
    return;
  }
  for (size_t i = 0; i < p.size(); ++i) {
    int v = p[i];
    if (v == 0) {
      st = PaneCell{};
    } else if (v == 1) {
      st.bold = true;
    } else if (v == 5) {
      st.blink = true;
    } else if (v == 7) {
      st.reverse = true;
    } else if (v == 22) {
      st.bold = false;
    } else if (v == 25) {
      st.blink = false;
    } else if (v == 27) {
      st.reverse = false;
    } else if (v >= 30 && v <= 37) {
      st.fg = v - 30;
    } else if (v == 39) {
      st.fg = -1;
    } else if (v >= 40 && v <= 47) {
      st.bg = v - 40;
    } else if (v == 49) {
      st.bg = -1;
    } else if (v >= 90 && v <= 97) {
      // The bright colours follow the eight normal ones: 93 gives 93 - 90 + 8 = 11.
      st.fg = v - 90 + 8;
    } else if (v >= 100 && v <= 107) {
      st.bg = v - 100 + 8;
    } else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
      (v == 38 ? st.fg : st.bg) = p[i + 2];
      // Together with the loop's ++i this passes all three numbers; otherwise the 5 of 38;5;n
      // would be taken for blink.
      i += 2;
    } else if ((v == 38 || v == 48) && i + 4 < p.size() && p[i + 1] == 2) {
      i += 4;  // direct colours: not used by the suite
    }
  }
}

}  // namespace

// Walks the text once, with state holding the attributes in force; a character becomes a cell with
// a copy of them. A line end does not reset state, because a colour set in one row holds in the
// next until it is changed.
PaneGrid parseCapture(const std::string& s) {
  PaneGrid grid(1);
  PaneCell state;
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == '\033') {
      if (i + 1 < s.size() && s[i + 1] == '[') {
        // Looks for the final byte of the sequence, 0x40 to 0x7E. In ESC[1;33m the parameters
        // start at offset 2 and the m is at 6, so the four characters "1;33" are cut out and
        // reading goes on at 7.
        size_t j = i + 2;
        while (j < s.size() && !(s[j] >= 0x40 && s[j] <= 0x7E)) ++j;
        if (j < s.size() && s[j] == 'm') {
          std::vector<int> params;
          // Nothing between [ and m leaves params empty, which applySgr takes as a reset; an empty
          // part between semicolons counts as 0.
          std::stringstream in(s.substr(i + 2, j - i - 2));
          std::string part;
          while (std::getline(in, part, ';')) params.push_back(part.empty() ? 0 : std::atoi(part.c_str()));
          applySgr(params, state);
        }
        // For an unfinished sequence j is s.size(), so i passes the end and the loop stops.
        i = j + 1;
      } else if (i + 1 < s.size() && (s[i + 1] == '(' || s[i + 1] == ')')) {
        i += 3;  // character set selection
      } else {
        i += 2;
      }
      continue;
    }
    if (c == '\n') {
      grid.emplace_back();
      ++i;
      continue;
    }
    PaneCell cell = state;
    cell.text = utf8Char(s, i);
    grid.back().push_back(cell);
  }
  // The last line end has opened a row that nothing fills: "ab\ncd\n" gives three rows, and the
  // empty third goes. Empty input gives an empty grid. Blank rows further up stay, so row numbers
  // still match the pane.
  if (grid.back().empty()) grid.pop_back();
  return grid;
}

bool TmuxSession::available() {
  // Asked once per process; later calls return the kept answer.
  static const bool ok = [] {
    std::string out;
    return run({"tmux", "-V"}, &out) == 0 && out.starts_with("tmux");
  }();
  return ok;
}

// Makes just the private directory; the server comes up with start().
TmuxSession::TmuxSession() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "kvt-tmux.XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = tmpl;
  socket_ = dir_ + "/socket";
}

TmuxSession::~TmuxSession() {
  // The server goes first, as its socket lies in the directory removed next.
  if (started_) tmux({"kill-server"});
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);  // the socket and the configuration
}

int TmuxSession::tmux(const std::vector<std::string>& args, std::string* out) const {
  std::vector<std::string> argv{"tmux", "-u", "-S", socket_, "-f", dir_ + "/tmux.conf"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv, out);
}

void TmuxSession::start(const std::string& shellCommand, const std::string& term, int cols, int rows) {
  if (started_) throw std::logic_error("tmux session started twice");
  // Must be written before new-session: tmux reads its configuration when the server starts, and
  // that command starts it.
  std::ofstream(dir_ + "/tmux.conf") << "set -g status off\n"
                                     << "set -g remain-on-exit on\n"
                                     << "set -g default-terminal \"" << term << "\"\n";
  std::string err;
  int rc = tmux({"new-session", "-d", "-s", kSession, "-x", std::to_string(cols), "-y", std::to_string(rows), "-c",
                 std::filesystem::current_path().string(), shellCommand},
                &err);
  if (rc != 0) throw std::runtime_error("tmux new-session failed: " + err);
  // Set after success, so alive() and the destructor do not ask a server that never came up.
  started_ = true;
}

void TmuxSession::sendKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> args{"send-keys", "-t", kSession};
  args.insert(args.end(), keys.begin(), keys.end());
  tmux(args);
}

void TmuxSession::sendText(const std::string& text) {
  // tmux reads an argument ending in ';' as the end of a command: send that
  // last character as a byte.
  if (!text.empty() && text.back() == ';') {
    // "ab;" is typed as "ab" and then the byte 3b; a lone ";" goes out as the byte alone.
    if (text.size() > 1) tmux({"send-keys", "-t", kSession, "-l", text.substr(0, text.size() - 1)});
    sendBytes(";");
    return;
  }
  tmux({"send-keys", "-t", kSession, "-l", text});
}

void TmuxSession::sendBytes(const std::string& bytes) {
  std::vector<std::string> args{"send-keys", "-t", kSession, "-H"};
  char hex[3];
  // Unsigned, so that 0xE9 prints as "e9"; a negative char would be widened to "ffffffe9" and cut
  // to fit hex.
  for (unsigned char b : bytes) {
    std::snprintf(hex, sizeof hex, "%02x", b);
    args.emplace_back(hex);
  }
  tmux(args);
}

std::string TmuxSession::row(int n) const {
  // A fresh capture at each call: two calls of row() may see different states of the screen.
  const std::vector<std::string> rows = capture();
  return n >= 1 && n <= int(rows.size()) ? rows[std::size_t(n - 1)] : std::string();
}

std::vector<std::string> TmuxSession::capture() const {
  std::string out;
  tmux({"capture-pane", "-p", "-t", kSession}, &out);
  std::vector<std::string> rows;
  std::stringstream in(out);
  std::string line;
  while (std::getline(in, line)) rows.push_back(line);
  return rows;
}

std::string TmuxSession::captureText() const {
  std::string out;
  for (const auto& r : capture()) out += r + "\n";
  return out;
}

std::string TmuxSession::captureEscapes() const {
  std::string out;
  // -e adds the SGR sequences; -N keeps trailing spaces, without which coloured blanks at the end
  // of a row would be missing from the cells.
  tmux({"capture-pane", "-p", "-e", "-N", "-t", kSession}, &out);
  return out;
}

// The condition is tested before the clock, so a zero time-out still polls once, and after the
// last sleep there is one more look before giving up.
bool TmuxSession::waitUntil(const std::function<bool()>& done, ms timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(ms(10));
  }
}

bool TmuxSession::waitFor(const std::string& text, ms timeout) const {
  return waitUntil([&] { return captureText().find(text) != std::string::npos; }, timeout);
}

std::string TmuxSession::format(const std::string& fmt) const {
  std::string out;
  tmux({"display-message", "-p", "-t", kSession, fmt}, &out);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// When tmux gives no answer, atoi of the empty string makes this 0.
pid_t TmuxSession::pid() const { return pid_t(std::atoi(format("#{pane_pid}").c_str())); }

// Because of remain-on-exit a pane outlives its program, and pane_dead tells the two apart. An
// empty answer counts as not alive.
bool TmuxSession::alive() const { return started_ && format("#{pane_dead}") == "0"; }

bool TmuxSession::kill(int signo) const {
  pid_t p = pid();
  // The p > 0 test matters: kill(0, signo) would signal the test's own process group.
  return p > 0 && ::kill(p, signo) == 0;
}

void TmuxSession::resize(int cols, int rows) {
  tmux({"resize-window", "-t", kSession, "-x", std::to_string(cols), "-y", std::to_string(rows)});
}

// Finds direct children, not grandchildren, by reading the stat file of the processes in /proc.
// The list is a snapshot: a process may start or end while the directory is read.
std::vector<pid_t> childrenOf(pid_t parent) {
  std::vector<pid_t> out;
  DIR* d = opendir("/proc");
  if (!d) return out;
  while (dirent* e = readdir(d)) {
    char* end = nullptr;
    long p = std::strtol(e->d_name, &end, 10);
    // Entries that are not process numbers, such as "self", are passed over.
    if (p <= 0 || *end != '\0') continue;
    // Plain read(2): the process may end meanwhile, and a stream would throw.
    int fd = ::open((std::string("/proc/") + e->d_name + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char buf[1024];
    ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) continue;
    std::string stat(buf, size_t(n));
    size_t close = stat.rfind(')');  // the command name may hold spaces and parentheses
    if (close == std::string::npos) continue;
    // After the last ')' come the state and then the parent: "42 (a b) S 7 ..." gives S and 7. The
    // parent stands so early that the first 1023 bytes are enough.
    std::istringstream fields(stat.substr(close + 1));
    std::string state;
    long ppid = 0;
    fields >> state >> ppid;
    if (ppid == parent) out.push_back(pid_t(p));
  }
  closedir(d);
  return out;
}

std::string shellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      // A quote cannot be escaped inside single quotes, so the string is closed, an escaped quote
      // added and the string opened again: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

int runAdmin(const std::string& args, std::string* out) {
  // The program's path is quoted, as the build directory may hold spaces; args goes in as it is,
  // so words in it with special characters need shellQuote.
  return runCommand(shellQuote(std::string(KVT_BIN_DIR) + "/kvt-admin") + " " + args + " 2>&1", out);
}

}  // namespace kvt::testing
