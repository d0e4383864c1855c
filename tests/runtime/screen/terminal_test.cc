// The terminal backend end to end: the real kvt-key-echo program in a real
// tmux pane under each TERM the suite supports (keys, glyphs, colours, the
// terminal given back on exit and on signals, a terminal too small), and the
// backend itself over a pseudo-terminal (only changed cells are written).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/screen/console.h"
#include "runtime/screen/keys.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/terminal.h"
#include "runtime/store/office_lock.h"
#include "testing/files.h"
#include "testing/pty.h"
#include "testing/temp_dir.h"
#include "testing/tmux.h"

namespace kvt {
namespace {

using testing::TmuxSession;

const std::string kEcho = std::string(KVT_BIN_DIR) + "/kvt-key-echo";
const std::string kDefinitions = std::string(KVT_BIN_DIR) + "/KVT_DEF";

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// The words of stty -a output.
std::vector<std::string> sttyWords(const std::string& file) {
  std::vector<std::string> out;
  std::istringstream in(testing::readFile(file));
  std::string w;
  while (in >> w) {
    if (!w.empty() && w.back() == ';') w.pop_back();
    out.push_back(w);
  }
  return out;
}

bool has(const std::vector<std::string>& v, const std::string& w) {
  return std::find(v.begin(), v.end(), w) != v.end();
}

// Collapses runs of blanks and line ends, so wrapped text can be searched.
std::string flat(const std::string& text) {
  std::string out;
  for (char c : text) {
    bool blank = c == ' ' || c == '\n';
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : c;
  }
  return out;
}

class TerminalTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { KVT_REQUIRE_TMUX(); }

  std::string keysFile() const { return dir_.file("keys.txt"); }
  std::vector<std::string> names() const { return linesOf(testing::readFile(keysFile())); }

  // Starts the echo program directly as the pane's process and waits for its screen.
  void startEcho(int cols = 80, int rows = 25) {
    tmux_.start(testing::shellQuote(kEcho) + " " + testing::shellQuote(keysFile()), GetParam(), cols, rows);
  }
  void waitForScreen() { ASSERT_TRUE(tmux_.waitFor("Status: cyan on black")) << tmux_.captureText(); }

  // Waits until the pane shows text, read with blanks and line ends collapsed.
  bool waitForFlat(const std::string& text) const {
    return TmuxSession::waitUntil([&] { return flat(tmux_.captureText()).find(text) != std::string::npos; });
  }

  bool waitForNames(size_t n) const {
    return TmuxSession::waitUntil([&] { return names().size() >= n; });
  }

  testing::TempDir dir_;
  TmuxSession tmux_;
};

// A key as tmux is told to type it: tmux key names, or raw bytes.
struct Typed {
  std::vector<std::string> keys;
  std::string bytes;
  std::string expect;  // the name the program reads
};

Typed named(std::string key, std::string expect) { return {{std::move(key)}, "", std::move(expect)}; }
Typed raw(std::string bytes, std::string expect) { return {{}, std::move(bytes), std::move(expect)}; }

const std::vector<Typed>& keyTable() {
  static const std::vector<Typed> t = [] {
    std::vector<Typed> v;
    for (int n = 1; n <= 10; ++n) v.push_back(named("F" + std::to_string(n), "F" + std::to_string(n)));
    for (auto [k, e] : std::vector<std::pair<std::string, std::string>>{{"IC", "Ins"},
                                                                        {"DC", "Del"},
                                                                        {"Home", "Home"},
                                                                        {"End", "End"},
                                                                        {"Up", "Up"},
                                                                        {"Down", "Down"},
                                                                        {"Left", "Left"},
                                                                        {"Right", "Right"},
                                                                        {"PPage", "PgUp"},
                                                                        {"NPage", "PgDn"},
                                                                        {"C-PPage", "CtrlPgUp"},
                                                                        {"C-NPage", "CtrlPgDn"},
                                                                        {"C-Left", "CtrlLeft"},
                                                                        {"C-Right", "CtrlRight"},
                                                                        {"BTab", "ShiftTab"},
                                                                        {"Enter", "Enter"},
                                                                        {"KPEnter", "Enter"},
                                                                        {"C-j", "Enter"},
                                                                        {"Tab", "Tab"},
                                                                        {"BSpace", "Backspace"},
                                                                        {"C-h", "Backspace"},
                                                                        {"Escape", "Esc"},
                                                                        {"Space", "Space"}})
      v.push_back(named(k, e));
    // The sequences other terminals send for the same keys, whatever TERM says.
    for (auto [b, e] : std::vector<std::pair<std::string, std::string>>{{"\033[5;5~", "CtrlPgUp"},
                                                                        {"\033[6;5~", "CtrlPgDn"},
                                                                        {"\033[1;5D", "CtrlLeft"},
                                                                        {"\033[1;5C", "CtrlRight"},
                                                                        {"\033[1~", "Home"},
                                                                        {"\033[4~", "End"},
                                                                        {"\033OH", "Home"},
                                                                        {"\033OF", "End"},
                                                                        {"\033[H", "Home"},
                                                                        {"\033[F", "End"},
                                                                        {"\033[Z", "ShiftTab"},
                                                                        {"\033OM", "Enter"},
                                                                        {"\r", "Enter"},
                                                                        {"\n", "Enter"},
                                                                        {"\x7f", "Backspace"},
                                                                        {"\b", "Backspace"},
                                                                        {"\t", "Tab"},
                                                                        {"\033", "Esc"},
                                                                        // Code-page characters beyond ASCII.
                                                                        {"\xc3\xa9", "\xc3\xa9"},
                                                                        {"\xc3\x91", "\xc3\x91"},
                                                                        {"\xc2\xbd", "\xc2\xbd"}})
      v.push_back(raw(b, e));
    return v;
  }();
  return t;
}

TEST_P(TerminalTest, EveryKeyOfTheSuiteDecodes) {
  startEcho();
  waitForScreen();
  size_t n = 0;
  for (const Typed& t : keyTable()) {
    if (t.keys.empty()) {
      tmux_.sendBytes(t.bytes);
    } else {
      tmux_.sendKeys(t.keys);
    }
    std::string what = t.keys.empty() ? term::printable(t.bytes) : t.keys[0];
    ASSERT_TRUE(waitForNames(++n)) << what << " gave nothing";
    EXPECT_EQ(names()[n - 1], t.expect) << what;
    n = names().size();
  }
  // Every printable character, typed in one go (Q last: it ends the program).
  std::string printable;
  for (int c = 32; c <= 126; ++c)
    if (c != 'Q') printable += char(c);
  tmux_.sendText(printable);
  tmux_.sendText("Q");
  ASSERT_TRUE(waitForNames(n + printable.size() + 1));
  auto got = names();
  for (size_t i = 0; i < printable.size(); ++i) EXPECT_EQ(got[n + i], keyName(keyOf(printable[i])));
  EXPECT_EQ(got.back(), "Q");
  EXPECT_TRUE(TmuxSession::waitUntil([&] { return !tmux_.alive(); })) << "Q did not end the program";
}

TEST_P(TerminalTest, KeysThatAreNoKeyOfTheSuiteAreDropped) {
  startEcho();
  waitForScreen();
  const std::vector<Typed> dropped{named("F11", ""), named("F12", ""), named("C-a", ""), named("C-Up", ""),
                                   named("M-x", ""), raw("\033[99~", ""), raw("\033[1;5A", ""), raw("\033Oz", ""),
                                   // Ctrl-C is no interrupt, and a character the code page lacks no key.
                                   named("C-c", ""), raw("\xe2\x82\xac", ""), raw("\xc5\x81", "")};
  size_t n = 0;
  for (const Typed& t : dropped) {
    if (t.keys.empty()) {
      tmux_.sendBytes(t.bytes);
    } else {
      tmux_.sendKeys(t.keys);
    }
    tmux_.sendText("x");  // a marker: the next name must be its
    std::string what = t.keys.empty() ? term::printable(t.bytes) : t.keys[0];
    ASSERT_TRUE(waitForNames(n + 1)) << what;
    auto got = names();
    if (t.keys == std::vector<std::string>{"M-x"}) {
      // Alt-x is ESC x: nothing typed is lost, so it reads as Esc, then x.
      ASSERT_TRUE(waitForNames(n + 3));
      got = names();
      EXPECT_EQ(std::vector<std::string>(got.begin() + long(n), got.end()),
                (std::vector<std::string>{"Esc", "x", "x"}));
    } else {
      EXPECT_EQ(got[n], "x") << what << " was read as a key";
    }
    n = names().size();
  }
}

TEST_P(TerminalTest, ScreenShowsTheCodePageGlyphsColoursAndBlink) {
  startEcho();
  waitForScreen();
  auto rows = tmux_.capture();
  ASSERT_GE(rows.size(), 25u);
  EXPECT_EQ(rows[1], "  ╔══════════════════════════╗");
  EXPECT_EQ(rows[2], "  ║                          ║░");
  EXPECT_EQ(rows[3], "  ║ Key echo                 ║░");
  EXPECT_EQ(rows[5], "  ╚══════════════════════════╝░");
  EXPECT_EQ(rows[6], "   ░░░░░░░░░░░░░░░░░░░░░░░░░░░░");

  auto cells = tmux_.captureCells();
  ASSERT_GE(cells.size(), 25u);
  auto at = [&](int row, int col) -> const testing::PaneCell& { return cells.at(size_t(row - 1)).at(size_t(col - 1)); };
  // The box: white (bright 15) on blue (ANSI 4).
  for (auto [r, c, ch] : std::vector<std::tuple<int, int, std::string>>{
           {2, 3, "╔"}, {2, 10, "═"}, {2, 30, "╗"}, {4, 3, "║"}, {4, 5, "K"}, {6, 3, "╚"}, {6, 30, "╝"}}) {
    EXPECT_EQ(at(r, c).text, ch) << r << "," << c;
    EXPECT_EQ(at(r, c).fg, 15) << r << "," << c;
    EXPECT_EQ(at(r, c).bg, 4) << r << "," << c;
    EXPECT_FALSE(at(r, c).blink);
  }
  // The shadow: dark grey (bright black, 8) on black.
  EXPECT_EQ(at(3, 31).text, "░");
  EXPECT_EQ(at(3, 31).fg, 8);
  EXPECT_EQ(at(3, 31).bg, 0);
  // Blinking yellow: bright 11 (PC Yellow is bright brown), blink on.
  EXPECT_EQ(at(8, 3).text, "B");
  EXPECT_EQ(at(8, 3).fg, 11);
  EXPECT_TRUE(at(8, 3).blink);
  EXPECT_TRUE(at(8, 17).blink);
  EXPECT_FALSE(at(8, 2).blink);
  // The status row: cyan (ANSI 6) on black. (Cells a terminal cleared rather
  // than wrote are not in the capture, so only written ones are looked at.)
  EXPECT_EQ(at(25, 2).text, "S");
  for (int c : {1, 2, 9, 22}) {
    EXPECT_EQ(at(25, c).fg, 6) << c;
    EXPECT_EQ(at(25, c).bg, 0) << c;
  }
  // Normal text: light grey (ANSI 7) on black.
  EXPECT_EQ(at(1, 1).text, "k");
  EXPECT_EQ(at(1, 1).fg, 7);
  EXPECT_EQ(at(1, 1).bg, 0);
  EXPECT_EQ(tmux_.format("#{alternate_on}"), "1");
}

// After the program, the shell's terminal: cooked mode with echo (checked by
// stty and by cat echoing a typed line), the cursor visible, keypad and
// alternate screen off.
void expectShellTerminal(const TmuxSession& tmux, const std::string& sttyFile) {
  auto words = sttyWords(sttyFile);
  EXPECT_TRUE(has(words, "icanon")) << testing::readFile(sttyFile);
  EXPECT_TRUE(has(words, "echo")) << testing::readFile(sttyFile);
  EXPECT_TRUE(has(words, "icrnl")) << testing::readFile(sttyFile);
  EXPECT_TRUE(has(words, "isig")) << testing::readFile(sttyFile);
  EXPECT_EQ(tmux.format("#{alternate_on}"), "0");
  EXPECT_EQ(tmux.format("#{cursor_flag}"), "1");
  EXPECT_EQ(tmux.format("#{keypad_cursor_flag}"), "0");
  EXPECT_EQ(tmux.format("#{keypad_flag}"), "0");
  auto screen = tmux.captureText();
  EXPECT_EQ(screen.find("╔"), std::string::npos) << screen;
}

TEST_P(TerminalTest, NormalExitGivesTheTerminalBack) {
  tmux_.start("sh -c " + testing::shellQuote("echo before; " + testing::shellQuote(kEcho) + " keys.txt; " +
                                             "stty -a > stty.txt; echo DONE; exec cat"),
              GetParam());
  waitForScreen();
  tmux_.sendText("Q");
  ASSERT_TRUE(tmux_.waitFor("DONE")) << tmux_.captureText();
  auto text = tmux_.captureText();
  EXPECT_NE(text.find("before\nDONE"), std::string::npos) << text;
  expectShellTerminal(tmux_, dir_.file("stty.txt"));
  tmux_.sendText("typed line");
  tmux_.sendKey("Enter");
  // Echoed by the terminal, then written back by cat.
  EXPECT_TRUE(tmux_.waitFor("typed line\ntyped line")) << tmux_.captureText();
}

TEST_P(TerminalTest, SignalsGiveTheTerminalBackAndEndTheProgramByTheSignal) {
  for (int signo : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signo));
    TmuxSession tmux;
    std::string stty = "stty-" + std::to_string(signo) + ".txt";
    tmux.start("sh -c " + testing::shellQuote(testing::shellQuote(kEcho) + " keys.txt; echo \"STATUS $?\"; " +
                                              "stty -a > " + stty + "; echo DONE; exec cat"),
               GetParam());
    ASSERT_TRUE(tmux.waitFor("Status: cyan on black")) << tmux.captureText();
    std::vector<pid_t> children;
    ASSERT_TRUE(TmuxSession::waitUntil([&] { return !(children = testing::childrenOf(tmux.pid())).empty(); }));
    ASSERT_EQ(children.size(), 1u);
    ASSERT_EQ(::kill(children[0], signo), 0);
    ASSERT_TRUE(tmux.waitFor("DONE")) << tmux.captureText();
    // sh reports a process ended by signal N as status 128 + N.
    EXPECT_NE(tmux.captureText().find("STATUS " + std::to_string(128 + signo)), std::string::npos)
        << tmux.captureText();
    expectShellTerminal(tmux, dir_.file(stty));
  }
}

// An exception nothing catches ends in std::terminate and abort(): the
// terminal is given back there too, and the program ends by SIGABRT.
TEST_P(TerminalTest, UncaughtExceptionGivesTheTerminalBack) {
  tmux_.start("sh -c " + testing::shellQuote(testing::shellQuote(kEcho) + " keys.txt --throw-on F3; " +
                                             "echo \"STATUS $?\"; stty -a > stty.txt; echo DONE; exec cat"),
              GetParam());
  waitForScreen();
  tmux_.sendKey("F3");
  ASSERT_TRUE(tmux_.waitFor("DONE")) << tmux_.captureText();
  EXPECT_NE(tmux_.captureText().find("STATUS " + std::to_string(128 + SIGABRT)), std::string::npos)
      << tmux_.captureText();
  expectShellTerminal(tmux_, dir_.file("stty.txt"));
}

// A hand-over: suspend gives the shell's terminal to another program, resume
// takes it again, repaints everything and reads keys in its own modes again.
TEST_P(TerminalTest, SuspendGivesTheTerminalToAnotherProgramAndResumeTakesItBack) {
  std::string command = "stty -a > stty.txt; echo HANDED OVER; until [ -e go ]; do sleep 0.01; done";
  tmux_.start(testing::shellQuote(kEcho) + " keys.txt --hand-over-on F4 " + testing::shellQuote(command), GetParam());
  waitForScreen();
  tmux_.sendKey("F4");
  ASSERT_TRUE(tmux_.waitFor("HANDED OVER")) << tmux_.captureText();
  expectShellTerminal(tmux_, dir_.file("stty.txt"));
  testing::writeFile(dir_.file("go"), "");

  waitForScreen();
  EXPECT_EQ(tmux_.format("#{alternate_on}"), "1");
  auto rows = tmux_.capture();
  EXPECT_EQ(rows[1], "  ╔══════════════════════════╗");
  EXPECT_EQ(rows[11], "  KEY F4");
  EXPECT_EQ(tmux_.captureText().find("HANDED OVER"), std::string::npos);
  tmux_.sendKey("C-PPage");  // one key without Enter, decoded: cbreak and keypad again
  ASSERT_TRUE(waitForNames(2));
  EXPECT_EQ(names()[1], "CtrlPgUp");
}

TEST_P(TerminalTest, TooSmallTerminalAsksForABiggerOneUntilItIs) {
  startEcho(60, 20);
  ASSERT_TRUE(waitForFlat("needs a terminal of 80 columns by 25 rows; this one has 60 by 20.")) << tmux_.captureText();
  EXPECT_NE(flat(tmux_.captureText()).find("Please enlarge it."), std::string::npos);
  EXPECT_EQ(tmux_.captureText().find("╔"), std::string::npos);

  tmux_.resize(80, 25);
  waitForScreen();
  auto rows = tmux_.capture();
  EXPECT_EQ(rows[1], "  ╔══════════════════════════╗");
  EXPECT_EQ(flat(tmux_.captureText()).find("enlarge"), std::string::npos);

  tmux_.resize(100, 24);
  ASSERT_TRUE(waitForFlat("this one has 100 by 24.")) << tmux_.captureText();

  // Bigger than needed: the screen at the top left, keys read again.
  tmux_.resize(100, 30);
  waitForScreen();
  rows = tmux_.capture();
  EXPECT_EQ(rows[1], "  ╔══════════════════════════╗");
  EXPECT_EQ(rows[24], " Status: cyan on black");
  tmux_.sendText("k");
  ASSERT_TRUE(waitForNames(1));
  EXPECT_EQ(names().back(), "k");
}

INSTANTIATE_TEST_SUITE_P(Terms, TerminalTest, ::testing::Values("xterm-256color", "tmux-256color", "screen-256color"),
                         [](const auto& info) {
                           std::string n = info.param;
                           for (char& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });

// A terminal of 8 colours: bright foregrounds are the colour in bold.
TEST(TerminalLooks, EightColourTerminalShowsBrightColoursAsBold) {
  KVT_REQUIRE_TMUX();
  testing::TempDir dir;
  TmuxSession tmux;
  tmux.start(testing::shellQuote(kEcho), "xterm");
  ASSERT_TRUE(tmux.waitFor("Status: cyan on black")) << tmux.captureText();
  auto cells = tmux.captureCells();
  const auto& box = cells.at(1).at(2);  // white on blue
  EXPECT_EQ(box.text, "╔");
  EXPECT_EQ(box.fg, 7);
  EXPECT_TRUE(box.bold);
  EXPECT_EQ(box.bg, 4);
  const auto& shadow = cells.at(2).at(30);  // dark grey on black
  EXPECT_EQ(shadow.fg, 0);
  EXPECT_TRUE(shadow.bold);
  const auto& blink = cells.at(7).at(2);  // blinking yellow: bold brown
  EXPECT_EQ(blink.fg, 3);
  EXPECT_TRUE(blink.bold);
  EXPECT_TRUE(blink.blink);
  const auto& status = cells.at(24).at(1);  // cyan on black, not bright
  EXPECT_EQ(status.fg, 6);
  EXPECT_FALSE(status.bold);
}

// A locale without the code page's characters: ASCII stand-ins, never
// characters the terminal would show as garbage.
TEST(TerminalLooks, LocaleWithoutUnicodeDrawsAsciiStandIns) {
  KVT_REQUIRE_TMUX();
  testing::TempDir dir;
  TmuxSession tmux;
  tmux.start("LC_ALL=C " + testing::shellQuote(kEcho), "xterm-256color");
  ASSERT_TRUE(tmux.waitFor("Status: cyan on black")) << tmux.captureText();
  auto rows = tmux.capture();
  EXPECT_EQ(rows[1], "  +--------------------------+");
  EXPECT_EQ(rows[2], "  |                          |#");
  EXPECT_EQ(rows[6], "   ############################");
}

// Ctrl-Z from an interactive shell with job control: the program gives the
// terminal back and stops; fg takes it again, repaints and reads keys in its
// own modes again.
TEST(TerminalJobControl, StopAndContinueRepaints) {
  KVT_REQUIRE_TMUX();
  testing::TempDir dir;
  TmuxSession tmux;
  tmux.start("PS1='shell> ' exec sh -i", "xterm-256color");
  ASSERT_TRUE(tmux.waitFor("shell>"));
  tmux.sendText(testing::shellQuote(kEcho) + " keys.txt");
  tmux.sendKey("Enter");
  ASSERT_TRUE(tmux.waitFor("Status: cyan on black")) << tmux.captureText();

  tmux.sendKey("C-z");
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return tmux.format("#{alternate_on}") == "0"; }));
  ASSERT_TRUE(tmux.waitFor("Stopped")) << tmux.captureText();
  EXPECT_EQ(tmux.format("#{cursor_flag}"), "1");
  tmux.sendText("stty -a > stty.txt");
  tmux.sendKey("Enter");
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return !testing::readFile(dir.file("stty.txt")).empty(); }));
  auto words = sttyWords(dir.file("stty.txt"));
  EXPECT_TRUE(has(words, "icanon"));
  EXPECT_TRUE(has(words, "echo"));

  tmux.sendText("fg");
  tmux.sendKey("Enter");
  ASSERT_TRUE(tmux.waitFor("Status: cyan on black")) << tmux.captureText();
  EXPECT_EQ(tmux.format("#{alternate_on}"), "1");
  EXPECT_EQ(tmux.capture()[1], "  ╔══════════════════════════╗");
  auto cells = tmux.captureCells();
  EXPECT_EQ(cells.at(1).at(2).fg, 15);
  EXPECT_EQ(cells.at(1).at(2).bg, 4);
  // One key, without Enter: cbreak again, and the keypad's keys decode.
  tmux.sendKey("F5");
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return !testing::readFile(dir.file("keys.txt")).empty(); }));
  EXPECT_EQ(linesOf(testing::readFile(dir.file("keys.txt"))).back(), "F5");
  tmux.sendText("Q");
  EXPECT_TRUE(tmux.waitFor("shell>")) << tmux.captureText();
}

// ---- The backend itself, over a pseudo-terminal ----

using testing::Pty;

TEST(TerminalBackend, PresentWritesOnlyWhatChanged) {
  Pty pty;
  Screen s;
  for (int r = 1; r <= Screen::kRows; ++r)
    for (int c = 1; c <= Screen::kCols; ++c)
      s.put(r, c, glyph::Glyph('a' + (r + c) % 26), Attr{Color::Yellow, Color::Blue});
  TerminalBackend t(pty.out(), pty.in(), "xterm-256color");
  t.present(s);
  size_t first = pty.settledBytes();
  EXPECT_GT(first, size_t(2000));  // every cell (no two alike in a row, so none repeated)

  t.present(s);
  EXPECT_EQ(pty.settledBytes(), first) << "an unchanged screen was drawn again";

  s.put(10, 40, '#', Attr{Color::Yellow, Color::Blue});
  t.present(s);
  size_t one = pty.settledBytes() - first;
  EXPECT_GT(one, 0u);
  // A cursor move, the colours, the character, and the attributes put back
  // to normal after the update: a few dozen bytes, not a screen.
  EXPECT_LT(one, 64u) << "one changed cell wrote " << one << " bytes";

  // A cell changed and changed back between two presents: nothing to write.
  size_t before = pty.settledBytes();
  Cell was = s.at(11, 40);
  s.put(11, 40, '#', Attr{Color::White, Color::Red});
  s.put(11, 40, was.glyph, was.attr);
  t.present(s);
  EXPECT_EQ(pty.settledBytes(), before);
}

TEST(TerminalBackend, SecondBackendIsRefused) {
  Pty pty;
  TerminalBackend t(pty.out(), pty.in(), "xterm-256color");
  EXPECT_THROW(TerminalBackend(pty.out(), pty.in(), "xterm-256color"), std::logic_error);
}

TEST(TerminalBackend, UnknownTerminalTypeIsAClearError) {
  Pty pty;
  try {
    TerminalBackend t(pty.out(), pty.in(), "no-such-terminal-type");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("the terminal type 'no-such-terminal-type' (TERM): it is not known"),
              std::string::npos)
        << e.what();
  }
  // And nothing is left behind: a backend can start afterwards.
  EXPECT_NO_THROW(TerminalBackend(pty.out(), pty.in(), "xterm-256color"));
}

// ---- A terminal that goes away without a hang-up signal ----

// A real program (KVT_DEF, which holds the office lock while it runs) on the
// slave side of a pseudo-terminal, in a session of its own. Closing the master
// hangs the slave up: its poll reports input, an error and a hang-up together and
// every read fails at once. No SIGHUP reaches the program: either the terminal is
// not its controlling terminal, or it is and the program was started with SIGHUP
// ignored (nohup). It must still end, as a hang-up ends it, and free the office.
struct GoneCase {
  const char* name;
  bool controlling;  // the pty is the session's controlling terminal, SIGHUP ignored
};

class ProgramOnAPty {
 public:
  explicit ProgramOnAPty(bool controlling) {
    struct winsize ws {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty failed");
    // Everything the child needs is made before fork: after it, only exec.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "TERM=", 5) != 0) env.emplace_back(*e);
    env.emplace_back("TERM=xterm-256color");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = kDefinitions;
    char* argv[] = {program.data(), nullptr};
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      if (controlling) {
        ioctl(slave_, TIOCSCTTY, 0);
        signal(SIGHUP, SIG_IGN);
      }
      for (int fd : {0, 1, 2}) dup2(slave_, fd);
      ::close(master_);
      ::close(slave_);
      execve(argv[0], argv, envp.data());
      _exit(127);
    }
    ::close(slave_);
  }
  ~ProgramOnAPty() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }

  // Reads the program's output until it holds text, for at most timeout.
  bool waitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    char buf[4096];
    while (output_.find(text) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      struct pollfd p = {master_, POLLIN, 0};
      if (::poll(&p, 1, int(left.count())) <= 0) continue;
      ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) return false;
      output_.append(buf, size_t(n));
    }
    return true;
  }
  void closeMaster() {
    ::close(master_);
    master_ = -1;
  }
  // Waits for the program to end, for at most timeout; its wait status and the
  // processor time it used.
  bool waitForEnd(std::chrono::milliseconds timeout, int* status, double* cpuSeconds) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    struct rusage use {};
    for (;;) {
      pid_t r = ::wait4(pid_, status, WNOHANG, &use);
      if (r == pid_) break;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ended_ = true;
    *cpuSeconds =
        double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) + double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
    return true;
  }
  const std::string& output() const { return output_; }

 private:
  int master_ = -1, slave_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  std::string output_;
};

TEST(TerminalGone, AProgramWhoseTerminalIsGoneEndsAndFreesTheOffice) {
  const GoneCase cases[] = {{"not its controlling terminal", false}, {"hang-up signal ignored", true}};
  for (const GoneCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    ProgramOnAPty program(c.controlling);
    ASSERT_TRUE(program.waitForOutput("Superbill", std::chrono::seconds(20))) << program.output();
    {
      OfficeLock restore;
      ASSERT_EQ(restore.take(OfficeLock::Mode::Exclusive).code(), kFileBusy) << "the program holds the office";
    }
    program.closeMaster();
    int status = 0;
    double cpu = 0;
    // Generous for a loaded machine: the program ends at its next wait for a key.
    ASSERT_TRUE(program.waitForEnd(std::chrono::seconds(20), &status, &cpu))
        << "the program goes on without its terminal";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << "status " << status << ", cpu " << cpu << " s";
    OfficeLock restore;
    EXPECT_TRUE(restore.take(OfficeLock::Mode::Exclusive)) << "the office lock is free afterwards";
  }
}

TEST(TerminalBackend, UseTerminalRefusesWhenInputIsNotATerminal) {
  int saved = dup(STDIN_FILENO);
  int null = open("/dev/null", O_RDONLY);
  ASSERT_GE(null, 0);
  dup2(null, STDIN_FILENO);
  ::close(null);
  std::string what;
  try {
    useTerminal();
  } catch (const std::runtime_error& e) {
    what = e.what();
  }
  dup2(saved, STDIN_FILENO);
  ::close(saved);
  EXPECT_NE(what.find("needs a terminal"), std::string::npos) << what;
  EXPECT_EQ(dynamic_cast<TerminalBackend*>(console::backend()), nullptr);
}

}  // namespace
}  // namespace kvt
