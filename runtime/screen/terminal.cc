// The terminal backend over ncursesw, and its signal handling.
#define NCURSES_WIDECHAR 1
#include "runtime/screen/terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "runtime/base/glyphs.h"

namespace kvt {
namespace {

// ---- State shared with the signal handlers (plain data only) ----
namespace sig {

volatile sig_atomic_t owned = 0;      // the terminal is ours: handlers restore it
volatile sig_atomic_t resized = 0;    // SIGWINCH seen
volatile sig_atomic_t continued = 0;  // the process went on after a stop
bool active = false;                  // a TerminalBackend exists
int ttyFd = -1;
int pipeRead = -1, pipeWrite = -1;
char exitSeq[1024];
volatile sig_atomic_t exitLen = 0;
struct termios shellModes;
bool haveShellModes = false;

// Signals that end the process: restore, then the default action.
constexpr std::array kEnding{SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
// Signals blocked while curses writes (the synchronous faults cannot be).
constexpr std::array kBlocked{SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};

struct Saved {
  int signo;
  struct sigaction action;
  bool installed;
};
std::vector<Saved> previous;

void writeAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w > 0) {
      p += w;
      n -= size_t(w);
    } else if (w < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

void wake() {
  if (pipeWrite >= 0) {
    ssize_t ignored = ::write(pipeWrite, "!", 1);
    (void)ignored;  // a full pipe already wakes the reader
  }
}

// The restore every handler does: bytes and terminal modes prepared in advance.
void giveBack() {
  if (!owned) return;
  owned = 0;
  writeAll(ttyFd, exitSeq, size_t(exitLen));
  if (haveShellModes) tcsetattr(ttyFd, TCSANOW, &shellModes);
}

void raiseWithDefault(int signo) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(signo, &dfl, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signo);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signo);
}

void onEnding(int signo) {
  giveBack();
  raiseWithDefault(signo);
}

// The keyboard's terminal is gone (hung up, closed, in error): the program ends
// as a hang-up ends it, whatever the program or its starter did with SIGHUP. A
// hung-up terminal reports input together with the hang-up and every read of it
// fails at once, so waiting on for keys would only spin.
[[noreturn]] void endAsHangUp() {
  giveBack();
  raiseWithDefault(SIGHUP);
  _exit(128 + SIGHUP);  // not reached: the default action of SIGHUP ends the process
}

void onStop(int signo);

// Sets h as the handler of signo, with the signals of kBlocked held off while it runs.
void setHandler(int signo, void (*h)(int)) {
  struct sigaction act {};
  act.sa_handler = h;
  sigemptyset(&act.sa_mask);
  for (int s : kBlocked) sigaddset(&act.sa_mask, s);
  act.sa_flags = SA_RESTART;
  sigaction(signo, &act, nullptr);
}

void installStop() { setHandler(SIGTSTP, onStop); }

void onStop(int signo) {
  int saved = errno;
  giveBack();
  raiseWithDefault(signo);  // stops here; in an orphaned process group it is discarded
  installStop();
  continued = 1;
  wake();
  errno = saved;
}

void onContinue(int) {
  int saved = errno;
  continued = 1;
  wake();
  errno = saved;
}

void onResize(int) {
  int saved = errno;
  resized = 1;
  wake();
  errno = saved;
}

// Installs h for signo unless the signal is ignored or already handled by the
// program: a signal ignored by whoever started us (nohup, a background job)
// stays ignored, and a program's own handler stays its own.
void installIfDefault(int signo, void (*h)(int)) {
  struct sigaction old {};
  sigaction(signo, nullptr, &old);
  bool isDefault = !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_DFL;
  previous.push_back({signo, old, isDefault});
  if (!isDefault) return;
  setHandler(signo, h);
}

void installAll() {
  previous.clear();
  for (int s : kEnding) installIfDefault(s, onEnding);
  installIfDefault(SIGTSTP, onStop);
  installIfDefault(SIGCONT, onContinue);
  installIfDefault(SIGWINCH, onResize);
}

void restoreAll() {
  for (auto it = previous.rbegin(); it != previous.rend(); ++it)
    if (it->installed) sigaction(it->signo, &it->action, nullptr);
  previous.clear();
}

}  // namespace sig

// Blocks the asynchronous signals for a scope, so that no handler writes in the
// middle of what curses writes. Nests.
class SignalBlock {
 public:
  SignalBlock() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : sig::kBlocked) sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalBlock() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

 private:
  sigset_t old_;
};

// A terminfo string capability, or "" when the entry has none. Padding
// ("$<5>") is dropped: these bytes are written raw, not through tputs.
std::string capability(const char* name) {
  const char* v = tigetstr(name);
  // NOLINTNEXTLINE(performance-no-int-to-ptr): tigetstr's (char*)-1 for a capability that is no string
  if (v == nullptr || v == reinterpret_cast<const char*>(-1)) return "";
  std::string out;
  for (const char* p = v; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end) {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

// PC colour order (Black, Blue, Green, Cyan, Red, Magenta, Brown, LightGrey) to
// the ANSI order (Black, Red, Green, Yellow, Blue, Magenta, Cyan, White).
constexpr std::array<short, 8> kAnsiOf{COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                       COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// An ASCII stand-in for a glyph whose Unicode form the locale cannot show.
wchar_t standIn(char32_t cp) {
  switch (cp) {
    case U'\u2500':
    case U'\u2550': return L'-';
    case U'\u2502':
    case U'\u2551': return L'|';
    case U'\u2191':
    case U'\u25B2': return L'^';
    case U'\u2193':
    case U'\u25BC': return L'v';
    case U'\u2192':
    case U'\u25BA': return L'>';
    case U'\u2190':
    case U'\u25C4': return L'<';
    case U'\u00A0': return L' ';
    default: break;
  }
  if (cp >= 0x2500 && cp <= 0x257F) return L'+';  // corners, tees, crosses
  if (cp >= 0x2580 && cp <= 0x259F) return L'#';  // blocks and shades
  return L'?';
}

std::string tooSmallText(int rows, int cols) {
  return "This program needs a terminal of " + std::to_string(Screen::kCols) + " columns by " +
         std::to_string(Screen::kRows) + " rows; this one has " + std::to_string(cols) + " by " + std::to_string(rows) +
         ". Please enlarge it.";
}

// Words of text in lines of at most width columns (a longer word is cut).
std::vector<std::string> wrap(const std::string& text, int width) {
  std::vector<std::string> lines;
  std::string line;
  size_t i = 0;
  while (i < text.size()) {
    size_t j = text.find(' ', i);
    if (j == std::string::npos) j = text.size();
    std::string word = text.substr(i, j - i);
    i = j + 1;
    while (int(word.size()) > width) {
      if (!line.empty()) lines.push_back(line), line.clear();
      lines.push_back(word.substr(0, size_t(width)));
      word.erase(0, size_t(width));
    }
    if (!line.empty() && int(line.size() + 1 + word.size()) > width) lines.push_back(line), line.clear();
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

struct TerminalBackend::Curses {
  SCREEN* screen = nullptr;
  std::array<attr_t, 256> attr{};
  std::array<short, 256> pair{};
  std::array<wchar_t, 256> ch{};
  std::string entrySeq;  // alternate screen and keypad on, for taking the terminal again

  void load() {
    // COLORS and COLOR_PAIRS are known once colours are started.
    if (has_colors()) start_color();
    int colors = has_colors() ? COLORS : 0;
    bool sixteen = colors >= 16;
    std::array<bool, 128> made{};
    for (int b = 0; b < 256; ++b) {
      Attr a = Attr::fromByte(std::uint8_t(b));
      int fg = int(a.fg()), bg = int(a.bg());
      attr_t at = a.blink() ? A_BLINK : A_NORMAL;
      short pair = 0;
      if (colors >= 8) {
        int f = sixteen ? fg : (fg & 7);
        short fgColor = short(fg < 8 ? kAnsiOf[fg & 7] : (sixteen ? 8 + kAnsiOf[fg & 7] : kAnsiOf[fg & 7]));
        if (!sixteen && fg >= 8) at |= A_BOLD;
        int combo = f * 8 + bg;
        if (combo + 1 < COLOR_PAIRS) {
          pair = short(combo + 1);
          if (!made[size_t(combo)]) init_pair(pair, fgColor, kAnsiOf[bg]);
          made[size_t(combo)] = true;
        }
      } else {
        if (fg >= 8) at |= A_BOLD;
        if (bg != 0) at |= A_REVERSE;
      }
      attr[size_t(b)] = at;
      this->pair[size_t(b)] = pair;
    }
    for (int g = 0; g < 256; ++g) {
      char32_t cp = g == 0 ? U' ' : glyph::unicodeOf(glyph::Glyph(g));
      wchar_t w = wchar_t(cp);
      ch[size_t(g)] = wcwidth(w) == 1 ? w : standIn(cp);
    }
    entrySeq = capability("smcup") + capability("smkx");
  }
};

TerminalBackend::TerminalBackend() { start(stdout, stdin, nullptr); }

TerminalBackend::TerminalBackend(std::FILE* out, std::FILE* in, const std::string& termType) {
  start(out, in, termType.empty() ? nullptr : termType.c_str());
}

void TerminalBackend::start(std::FILE* out, std::FILE* in, const char* termType) {
  if (sig::active) throw std::logic_error("a terminal backend is running already");
  std::setlocale(LC_ALL, "");
  outFd_ = fileno(out);
  inFd_ = fileno(in);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("terminal: cannot make a pipe");

  SignalBlock block;
  sig::ttyFd = outFd_;
  sig::haveShellModes = tcgetattr(outFd_, &sig::shellModes) == 0;
  sig::pipeRead = fds[0];
  sig::pipeWrite = fds[1];
  sig::installAll();
  const EscDelay delay = escDelayOf(std::getenv("KVT_ESCDELAY"), std::getenv("ESCDELAY"));
  if (!delay.warning.empty()) {
    const std::string line = delay.warning + "\n";
    sig::writeAll(STDERR_FILENO, line.data(), line.size());
  }
  use_tioctl(TRUE);  // the size of the terminal, not LINES/COLUMNS of the environment
  SCREEN* made = newterm(termType, out, in);
  if (made == nullptr) {
    sig::restoreAll();
    ::close(fds[0]);
    ::close(fds[1]);
    sig::pipeRead = sig::pipeWrite = -1;
    const char* t = termType ? termType : std::getenv("TERM");
    throw std::runtime_error(std::string("cannot use the terminal type '") + (t ? t : "") +
                             "' (TERM): it is not known here or cannot show a full screen; "
                             "set TERM to one this system knows, such as xterm-256color");
  }
  sig::active = true;
  set_term(made);
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  readCtrlCAsAKey();
  keypad(stdscr, TRUE);
  scrollok(stdscr, FALSE);
  if (delay.ms >= 0) set_escdelay(delay.ms);
  curses_ = std::make_unique<Curses>();
  curses_->screen = made;
  curses_->load();
  keys_.load();
  cursorShown_ = curs_set(0) == ERR ? -1 : 0;
  saveExitSequence();
  sig::owned = 1;
  full_ = true;
}

TerminalBackend::~TerminalBackend() {
  SignalBlock block;
  sig::owned = 0;
  if (!suspended_) endwin();
  delscreen(curses_->screen);
  sig::restoreAll();
  ::close(sig::pipeRead);
  ::close(sig::pipeWrite);
  sig::pipeRead = sig::pipeWrite = -1;
  sig::exitLen = 0;
  sig::active = false;
}

// The interrupt character (Ctrl-C) is read as input, not turned into SIGINT:
// a half-typed form is never thrown away by a slip of the finger; the programs
// are left through their menus. The mode is curses' program mode, so it comes
// back after a suspend; the shell's modes, restored on every exit, keep it.
void TerminalBackend::readCtrlCAsAKey() {
  struct termios modes {};
  if (tcgetattr(inFd_, &modes) != 0) return;
  modes.c_cc[VINTR] = _POSIX_VDISABLE;
  if (tcsetattr(inFd_, TCSANOW, &modes) == 0) def_prog_mode();
}

namespace {

// A whole number of at most nine digits, else nullopt.
std::optional<int> wholeNumber(std::string_view text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

TerminalBackend::EscDelay TerminalBackend::escDelayOf(const char* kvtEscDelay, const char* cursesEscDelay) {
  const bool cursesOwn = cursesEscDelay != nullptr && wholeNumber(cursesEscDelay).has_value();
  EscDelay without{cursesOwn ? -1 : kDefaultEscDelayMs, ""};
  if (kvtEscDelay == nullptr || *kvtEscDelay == '\0') return without;
  const std::optional<int> ms = wholeNumber(kvtEscDelay);
  if (ms && *ms >= kMinEscDelayMs && *ms <= kMaxEscDelayMs) return {*ms, ""};
  without.warning = "KVT_ESCDELAY is \"" + std::string(kvtEscDelay) +
                    "\": the Esc key's delay must be a whole number of milliseconds from " +
                    std::to_string(kMinEscDelayMs) + " to " + std::to_string(kMaxEscDelayMs) + "; " +
                    (cursesOwn ? "ESCDELAY's " + std::string(cursesEscDelay) + " ms is used"
                               : std::to_string(kDefaultEscDelayMs) + " ms is used");
  return without;
}

int TerminalBackend::escDelayMs() const { return get_escdelay(); }

int TerminalBackend::rows() const { return LINES; }
int TerminalBackend::cols() const { return COLS; }

// What endwin would write, for the handlers: attributes off, default colours,
// cursor to the last row, cursor visible, keypad off, normal screen.
void TerminalBackend::saveExitSequence() {
  std::string s = capability("sgr0") + capability("op");
  const char* cup = tigetstr("cup");
  // NOLINTNEXTLINE(performance-no-int-to-ptr): tigetstr's (char*)-1 for a capability that is no string
  if (cup != nullptr && cup != reinterpret_cast<const char*>(-1)) {
    if (const char* moved = tiparm(cup, LINES - 1, 0)) s += moved;
  }
  s += capability("cnorm") + capability("rmkx") + capability("rmcup");
  SignalBlock block;
  size_t n = std::min(s.size(), sizeof sig::exitSeq);
  // NOLINTNEXTLINE(bugprone-not-null-terminated-result): bytes with their length (exitLen), no string
  std::memcpy(sig::exitSeq, s.data(), n);
  sig::exitLen = sig_atomic_t(n);
}

namespace {

bool signalled() { return sig::continued || sig::resized; }

// Empties the self-pipe: its bytes only wake a wait, the flags say why.
void drainPipe() {
  char buf[64];
  while (::read(sig::pipeRead, buf, sizeof buf) > 0) {
  }
}

}  // namespace

void TerminalBackend::handlePending() {
  if (!signalled()) return;
  drainPipe();
  if (suspended_) return;  // resume() looks at the terminal afresh
  if (sig::continued) {
    sig::continued = 0;
    retake();
  }
  if (sig::resized) {
    sig::resized = 0;
    checkSize();
  }
}

// After a stop: the handler gave the terminal back behind curses' back, so put
// back what it undid and make curses' idea of the terminal true again.
void TerminalBackend::retake() {
  SignalBlock block;
  reset_prog_mode();
  sig::writeAll(outFd_, curses_->entrySeq.data(), curses_->entrySeq.size());
  // The handler made the cursor visible: tell curses so, then set what we want.
  curs_set(1);
  cursorShown_ = 1;
  // The handler reset the attributes: leave curses' current ones as normal.
  vidattr(A_BOLD);
  vidattr(A_NORMAL);
  sig::owned = 1;
  clearok(curscr, TRUE);
  full_ = true;
  checkSize();
}

void TerminalBackend::checkSize() {
  struct winsize ws {};
  if (ioctl(outFd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
      (ws.ws_row != LINES || ws.ws_col != COLS)) {
    resize_term(ws.ws_row, ws.ws_col);
    saveExitSequence();
  }
  // Terminals rearrange their contents when resized: draw everything anew.
  clearok(curscr, TRUE);
  full_ = true;
  messageRows_ = messageCols_ = 0;
}

void TerminalBackend::present(const Screen& s) {
  if (suspended_) {
    last_ = &s;
    return;
  }
  bool same = &s == last_ && s.version() == lastVersion_;
  if (same && !full_ && !signalled()) return;  // the common case of a wait: nothing to do
  SignalBlock block;
  handlePending();
  last_ = &s;
  if (tooSmall()) {
    showTooSmall();
    return;
  }
  if (same && !full_) return;
  if (full_) {
    drawAll(s);
  } else {
    drawChanged(s);
  }
  lastVersion_ = s.version();
  placeCursor(s);
  wnoutrefresh(stdscr);
  doupdate();
}

void TerminalBackend::drawAll(const Screen& s) {
  werase(stdscr);
  for (int r = 1; r <= Screen::kRows; ++r)
    for (int c = 1; c <= Screen::kCols; ++c) {
      Cell cell = s.at(r, c);
      drawCell(r, c, cell);
      shadow_[r - 1][c - 1] = cell;
    }
  full_ = false;
  messageRows_ = messageCols_ = 0;
}

void TerminalBackend::drawChanged(const Screen& s) {
  for (int r = 1; r <= Screen::kRows; ++r)
    for (int c = 1; c <= Screen::kCols; ++c) {
      Cell cell = s.at(r, c);
      if (cell == shadow_[r - 1][c - 1]) continue;
      drawCell(r, c, cell);
      shadow_[r - 1][c - 1] = cell;
    }
}

void TerminalBackend::drawCell(int row, int col, const Cell& c) {
  std::uint8_t b = c.attr.byte();
  wchar_t text[2] = {curses_->ch[c.glyph], L'\0'};
  cchar_t cc;
  setcchar(&cc, text, curses_->attr[b], curses_->pair[b], nullptr);
  // At the last cell of an 80 x 25 terminal this reports ERR (the cursor cannot
  // move on) but the cell is written.
  mvwadd_wch(stdscr, row - 1, col - 1, &cc);
}

void TerminalBackend::placeCursor(const Screen& s) {
  int want = s.cursorVisible() ? 1 : 0;
  if (cursorShown_ != want && curs_set(want) != ERR) cursorShown_ = want;
  // A hidden cursor may stay wherever the update leaves it (fewer bytes).
  leaveok(stdscr, want == 0 ? TRUE : FALSE);
  if (want) wmove(stdscr, s.cursorRow() - 1, s.cursorCol() - 1);
}

void TerminalBackend::showTooSmall() {
  if (messageRows_ == rows() && messageCols_ == cols()) return;
  werase(stdscr);
  wattrset(stdscr, A_NORMAL);
  int width = std::max(1, cols() - 2);
  auto lines = wrap(tooSmallText(rows(), cols()), width);
  int top = std::max(0, (rows() - int(lines.size())) / 2);
  for (size_t i = 0; i < lines.size() && top + int(i) < rows(); ++i) {
    int left = std::max(0, (cols() - int(lines[i].size())) / 2);
    mvwaddnstr(stdscr, top + int(i), left, lines[i].c_str(), cols() - left);
  }
  if (cursorShown_ != 0 && curs_set(0) != ERR) cursorShown_ = 0;
  leaveok(stdscr, TRUE);
  wnoutrefresh(stdscr);
  doupdate();
  messageRows_ = rows();
  messageCols_ = cols();
  full_ = true;  // when it is big enough again, every cell is drawn
}

void TerminalBackend::repaintLast() {
  if (last_ != nullptr && (full_ || tooSmall())) present(*last_);
}

std::optional<Key> TerminalBackend::readKey(int timeoutMs) {
  using clk = std::chrono::steady_clock;
  auto deadline = clk::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  if (suspended_) {
    ::poll(nullptr, 0, timeoutMs);
    return std::nullopt;
  }
  for (;;) {
    {
      SignalBlock block;
      handlePending();
      repaintLast();
    }
    if (auto k = readOne()) {
      if (!tooSmall()) return k;
      continue;  // keys wait until the screen can be seen
    }
    if (wasDropped_) continue;
    int wait = -1;
    if (timeoutMs >= 0) {
      // Rounded up: a wait that ends before its deadline would only be waited again.
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clk::now()).count();
      if (left <= 0) return std::nullopt;
      wait = int(left);
    }
    struct pollfd fds[2] = {{inFd_, POLLIN, 0}, {sig::pipeRead, POLLIN, 0}};
    int n = ::poll(fds, 2, wait);
    if (n > 0 && (fds[1].revents & POLLIN)) drainPipe();
    // With or without POLLIN: a hung-up terminal reports both, and reads nothing.
    if (n > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) sig::endAsHangUp();
  }
}

// One key curses has or can read at once: a Key, or nullopt with wasDropped_
// telling whether something was read and dropped (so the caller reads on) or
// nothing was there (so it waits).
std::optional<Key> TerminalBackend::readOne() {
  wasDropped_ = false;
  wtimeout(stdscr, 0);
  wint_t ch = 0;
  int status = wget_wch(stdscr, &ch);
  if (status == ERR) return std::nullopt;
  auto k = decode(status, ch);
  if (!k) wasDropped_ = true;
  return k;
}

std::optional<Key> TerminalBackend::decode(int status, unsigned code) {
  if (status == KEY_CODE_YES) {
    if (code == KEY_RESIZE) {
      sig::resized = 1;
      return std::nullopt;
    }
    return keys_.ofCode(int(code));
  }
  if (code == 27) {
    // curses gives a lone ESC after the escape delay, and also the ESC of a
    // sequence it does not know, or of one whose third or later byte came
    // after the delay, with the rest still to read: readSequence reads it.
    wint_t next = 0;
    int st = wget_wch(stdscr, &next);
    if (st == OK && (next == L'[' || next == L'O')) return readSequence(next);
    if (st == KEY_CODE_YES) ungetch(int(next));
    if (st == OK) unget_wch(wchar_t(next));
    return Key::Esc;
  }
  std::optional<Key> k = term::KeyMap::ofChar(wchar_t(code));
  // Ctrl-C is a key that does nothing, and a character the code page cannot
  // hold cannot be typed: both beep (other controls are dropped quietly).
  if (!k && (code == kCtrlC || code >= 128)) beep();
  return k;
}

// The rest of an escape sequence (CSI or SS3) whose ESC and introducer were
// read: each further byte waited for up to the longer of kSequenceByteMs and
// the escape delay. The whole sequence is the key it is bound to; one bound to
// no key of ours, or cut short, is dropped, never read as Esc and characters.
std::optional<Key> TerminalBackend::readSequence(unsigned introducer) {
  wtimeout(stdscr, std::max(kSequenceByteMs, escDelayMs()));
  std::string seq = {'\033', char(introducer)};
  auto complete = [&]() -> std::optional<Key> {
    const int bound = key_defined(seq.c_str());
    if (bound <= 0) return std::nullopt;
    return keys_.ofCode(bound);
  };
  // SS3 is one final byte; CSI parameter and intermediate bytes (0x20-0x3F),
  // then one final byte (0x40-0x7E).
  for (int i = 0; i < 32; ++i) {
    wint_t ch = 0;
    int st = wget_wch(stdscr, &ch);
    if (st == ERR) return std::nullopt;
    if (st == KEY_CODE_YES) {
      ungetch(int(ch));
      return std::nullopt;
    }
    if (ch < 0x20 || ch > 0x7E) {
      unget_wch(wchar_t(ch));
      return std::nullopt;
    }
    seq += char(ch);
    if (introducer == L'O' || (ch >= 0x40 && ch <= 0x7E)) return complete();
  }
  return std::nullopt;
}

void TerminalBackend::beep() {
  if (suspended_) return;
  SignalBlock block;
  ::beep();  // curses flushes it
}

void TerminalBackend::dropTypeAhead() {
  if (suspended_) return;
  SignalBlock block;
  flushinp();
}

void TerminalBackend::suspend() {
  if (suspended_) return;
  SignalBlock block;
  sig::owned = 0;
  endwin();
  suspended_ = true;
}

void TerminalBackend::resume() {
  if (!suspended_) return;
  SignalBlock block;
  suspended_ = false;
  sig::continued = 0;
  sig::resized = 0;
  // The next update takes the terminal again (program modes, alternate screen,
  // keypad, cursor) and, with clearok, repaints everything.
  clearok(curscr, TRUE);
  checkSize();
  sig::owned = 1;
  if (last_ != nullptr) {
    present(*last_);
  } else {
    doupdate();
  }
}

void useTerminal() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    throw std::runtime_error(
        "this program needs a terminal: its standard input and output must be a terminal window "
        "or an ssh session, not a file or a pipe");
  if (dynamic_cast<TerminalBackend*>(console::backend())) console::install(nullptr);
  console::install(std::make_unique<TerminalBackend>());
}

}  // namespace kvt
