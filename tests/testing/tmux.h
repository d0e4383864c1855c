// A tmux session for end-to-end tests of full-screen programs: it runs a
// command in a detached pane of a given size and TERM, types keys into it and
// reads the pane back as text or as cells with their colours.
//
// Every session has its own tmux server on a socket of its own (-S, in a
// temporary directory of the session, removed with it), with its own
// configuration (no status line, so the pane is the whole window;
// remain-on-exit, so a pane whose program ended can still be read), so tests
// run in parallel and never touch a user's tmux. The destructor kills the
// server. tmux and the pane run with LC_ALL=C.UTF-8 and without $TMUX.
//
// Waiting is polling with a time-out, never a fixed sleep.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kvt::testing {

// One cell of a pane as capture-pane -e shows it. Colours are palette numbers
// (0-7 normal, 8-15 bright, up to 255), -1 for the terminal's default.
struct PaneCell {
  std::string text = " ";  // one character, UTF-8
  int fg = -1, bg = -1;
  bool bold = false, blink = false, reverse = false;
};
using PaneGrid = std::vector<std::vector<PaneCell>>;

// The cells of capture-pane -e -N output: SGR attributes are followed across
// the rows, other escape sequences are skipped.
PaneGrid parseCapture(const std::string& captured);

class TmuxSession {
 public:
  using ms = std::chrono::milliseconds;
  static constexpr ms kWait{10000};

  // Whether tmux can be run at all.
  static bool available();

  TmuxSession();
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Starts shellCommand (run by sh -c, in the current directory) in a pane of
  // cols x rows with TERM=term. Throws std::runtime_error when tmux fails.
  void start(const std::string& shellCommand, const std::string& term = "xterm-256color", int cols = 80, int rows = 25);

  // tmux key names ("F2", "C-NPage", "Escape", "Enter", "BTab"), one send-keys.
  void sendKeys(const std::vector<std::string>& keys);
  void sendKey(const std::string& key) { sendKeys({key}); }
  // Literal text, typed as it is.
  void sendText(const std::string& text);
  // Raw bytes, whatever tmux's key tables say.
  void sendBytes(const std::string& bytes);

  // The pane's rows as plain text (trailing blanks dropped).
  std::vector<std::string> capture() const;
  // The same joined by '\n'.
  std::string captureText() const;
  // Row n (from 1) as plain text; empty when the pane has no such row.
  std::string row(int n) const;
  // capture-pane -e -N: the text with SGR escape sequences.
  std::string captureEscapes() const;
  PaneGrid captureCells() const { return parseCapture(captureEscapes()); }

  // Polls the pane until it shows text (anywhere), or the time-out passes.
  bool waitFor(const std::string& text, ms timeout = kWait) const;
  // Polls until done() is true, or the time-out passes.
  static bool waitUntil(const std::function<bool()>& done, ms timeout = kWait);

  // A tmux format of the pane ("#{alternate_on}", "#{cursor_flag}", ...).
  std::string format(const std::string& fmt) const;
  // The process the pane started, and whether it still runs.
  pid_t pid() const;
  bool alive() const;
  // Sends a signal to the pane's process.
  bool kill(int signo) const;
  // Resizes the pane's window.
  void resize(int cols, int rows);

  // Runs tmux on this session's server; returns its exit status.
  int tmux(const std::vector<std::string>& args, std::string* out = nullptr) const;

 private:
  std::string dir_;  // the socket and the configuration file live here
  std::string socket_;
  bool started_ = false;
};

// The processes whose parent is pid.
std::vector<pid_t> childrenOf(pid_t pid);
// s quoted for sh.
std::string shellQuote(const std::string& s);
// Runs this build's kvt-admin in the current directory with args (words for sh);
// returns its exit status, with its output and error text in *out.
int runAdmin(const std::string& args, std::string* out);

}  // namespace kvt::testing

// Skips the current test when tmux is missing.
#define KVT_REQUIRE_TMUX()                                                                  \
  do {                                                                                      \
    if (!::kvt::testing::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed"; \
  } while (0)
