// The terminal backend: shows the 25 x 80 screen on a real terminal through
// ncursesw and reads its keyboard as Keys (keymap.h). Program code installs it
// with useTerminal() and otherwise only sees the console (console.h).
//
// What it does with the terminal:
//  - Set-up: the locale of the environment (so that UTF-8 terminals get the
//    code page's Unicode forms; a glyph the locale cannot show is drawn as an
//    ASCII stand-in such as '+', '-', '|', '#'), the alternate screen, cbreak
//    mode without echo, keypad mode, no CR/LF mapping, and the escape delay
//    (below). cbreak, not raw: Ctrl-\ and Ctrl-Z keep their
//    usual meaning (the store's transactions make an interrupt safe), but the
//    interrupt character is switched off, so Ctrl-C is read as a key that
//    beeps and a half-typed form is never lost to it. SIGINT sent from outside
//    still ends the program like SIGTERM and SIGHUP.
//  - Characters: ASCII, and a character of the code page beyond ASCII as its
//    code-page byte (keys.h); one the code page cannot hold beeps.
//  - Colours: one colour pair per foreground x background (16 x 8), the PC
//    colour order mapped to ANSI (PC Blue 1 is ANSI 4, Red 4 is 1, Cyan 3 is 6,
//    Brown 6 is 3); bright foregrounds are colours 8-15 on terminals with 16 or
//    more colours and bold otherwise; the blink bit is blink. Without colours,
//    bright is bold and a non-black background is reverse video.
//  - present() draws only the cells that changed since the last present (a
//    shadow copy; an unchanged version() of the same Screen draws nothing),
//    then the cursor, then one update of the terminal.
//  - readKey() waits in poll(2) on the terminal and on the self-pipe of the
//    signal handlers (below), then lets curses decode what came in without
//    waiting (wtimeout 0; curses still waits the escape delay inside a
//    sequence). So a resize or a continue is seen at once, also while a key is
//    awaited without limit. An escape sequence curses does not know (CSI or
//    SS3) is read to its end and dropped, never taken for Esc and characters.
//
// The escape delay. An Esc key and the first byte of an arrow's or a function
// key's sequence are the same byte, ESC; only time tells them apart. After an
// ESC curses waits the escape delay for the next byte: nothing, and the key is
// Esc. The delay is short (kDefaultEscDelayMs), because Esc is how windows are
// left, yet longer than the gap a slow link puts between the bytes of one key
// (ssh sends a key's bytes in one packet; a link that splits them delays the
// next by a few milliseconds). Once a sequence's second byte ('[' or 'O') has
// come, the rest cannot be an Esc key any more: should curses give up on a
// later byte, the backend reads the rest itself, waiting up to
// kSequenceByteMs for each further byte, and looks the whole sequence up in
// the terminal's key bindings. So only the gap just after the ESC is held to
// the escape delay.
// The user sets the delay with KVT_ESCDELAY, in milliseconds, a whole number
// from kMinEscDelayMs to kMaxEscDelayMs. Without it, curses' own ESCDELAY is
// used when it is a whole number (curses reads it), else kDefaultEscDelayMs.
// A KVT_ESCDELAY that is not such a number is not used: the delay is then what
// it would be without it, and the backend says so on standard error before it
// takes the terminal (the message shows on the shell's screen once the
// program ends).
//  - The 80 x 25 screen sits at the top left of a larger terminal. A smaller
//    terminal shows a message asking for a bigger one instead, and keys are
//    ignored until it is big enough; then the whole screen is drawn again.
//
// Giving the terminal back: the destructor and suspend() end curses (endwin:
// the shell's terminal modes, the cursor visible, the normal screen). The
// process's static destructors run the destructor on exit(); std::terminate
// ends in abort(), which is one of the signals below. Nothing can be done for
// SIGKILL or _exit(); `stty sane; tput rmcup` mends the terminal then.
//
// Signals. Handlers are installed before curses starts, so curses installs
// none of its own, and they are async-signal-safe by construction: they only
// write(2) bytes prepared in advance, call tcsetattr(3), sigaction(2),
// sigprocmask(2) and raise(3), and set flags that the program acts on.
//  - SIGINT, SIGTERM, SIGHUP, SIGQUIT and the fatal SIGABRT, SIGSEGV, SIGBUS,
//    SIGFPE, SIGILL: write the terminal's exit sequences (saved at set-up and
//    on every resize: attributes off, cursor to the last row, cursor visible,
//    keypad off, normal screen), put back the shell's terminal modes saved
//    before curses started, then re-raise the signal with its default action,
//    so the process ends exactly as it would have and its exit status tells.
//  - SIGTSTP: the same restore, then stop (default action). When the process
//    goes on (SIGCONT, also after a plain SIGSTOP), a flag and a byte on a
//    self-pipe make the next present()/readKey() take the terminal again
//    (program modes, alternate screen, keypad) and repaint everything.
//  - SIGWINCH: a flag and the self-pipe; the size is read and curses resized
//    in the program's own context.
// A signal that is ignored when the backend starts (nohup, a background job)
// stays ignored, and one the program handles itself stays its own.
//
// A terminal that goes away without a signal (the program is not its session's,
// or ignores SIGHUP; the other side of a pseudo-terminal closes) is seen by
// readKey(): when the poll reports a hang-up, an error or a closed descriptor on
// the keyboard, with or without input, the program ends as SIGHUP ends it: the
// terminal restored as far as it can still be, then SIGHUP raised with its
// default action whatever its disposition was, so the process ends, its files
// close and its locks (the office lock) are freed by the system.
// Doing curses calls (endwin) inside a handler would not be safe, and only
// setting flags would leave a busy program's terminal broken until its next
// wait; the prepared bytes give both. The asynchronous signals are blocked while present()
// and the other curses calls write, so a handler never cuts an escape sequence
// in half. While the terminal is suspended (a hand-over runs another program
// on it) the handlers write nothing: the terminal is not ours then.
//
// Only one TerminalBackend exists at a time (the signal handlers are the
// process's); making a second one throws std::logic_error.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "runtime/screen/console.h"
#include "runtime/screen/keymap.h"
#include "runtime/screen/screen.h"

namespace kvt {

class TerminalBackend : public Backend {
 public:
  static constexpr int kDefaultEscDelayMs = 25;
  static constexpr int kMinEscDelayMs = 10, kMaxEscDelayMs = 1000;
  static constexpr int kSequenceByteMs = 100;
  static constexpr unsigned kCtrlC = 3;

  // The process's terminal: standard output and standard input.
  TerminalBackend();
  // A terminal on other streams (a pseudo-terminal in benchmarks). termType
  // overrides TERM when not empty. Throws std::runtime_error when curses cannot
  // start on them (an unknown terminal type, for one).
  TerminalBackend(std::FILE* out, std::FILE* in, const std::string& termType = "");
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  // The escape delay the settings give (see The escape delay above): ms is the
  // delay to set, or -1 to leave curses its own (ESCDELAY); warning is the
  // message for a KVT_ESCDELAY that is not used, else empty. Null and empty
  // values are unset.
  struct EscDelay {
    int ms = -1;
    std::string warning;
  };
  static EscDelay escDelayOf(const char* kvtEscDelay, const char* cursesEscDelay);
  // The escape delay in force, in milliseconds.
  int escDelayMs() const;

  void present(const Screen& s) override;
  // Waits up to timeoutMs (< 0: without limit) for a key; keys that are not a
  // Key are dropped and the wait goes on. A resize or continue seen while
  // waiting repaints the last presented screen. A terminal gone ends the
  // process (see Signals above) and does not return.
  std::optional<Key> readKey(int timeoutMs) override;
  void beep() override;
  void suspend() override;
  void resume() override;
  // Discards what the terminal has sent and curses has not given as keys yet.
  void dropTypeAhead() override;

  // The terminal's size as curses has it, and whether it fits the screen.
  int rows() const;
  int cols() const;
  bool tooSmall() const { return rows() < Screen::kRows || cols() < Screen::kCols; }
  const term::KeyMap& keyMap() const { return keys_; }

 private:
  struct Curses;  // the curses screen, and its colour pairs and characters per attribute and glyph

  void start(std::FILE* out, std::FILE* in, const char* termType);
  void handlePending();
  void checkSize();
  void retake();
  void drawAll(const Screen& s);
  void drawChanged(const Screen& s);
  void drawCell(int row, int col, const Cell& c);
  void placeCursor(const Screen& s);
  void showTooSmall();
  void repaintLast();
  std::optional<Key> readOne();
  std::optional<Key> decode(int status, unsigned code);
  std::optional<Key> readSequence(unsigned introducer);
  void saveExitSequence();
  void readCtrlCAsAKey();

  int outFd_ = -1, inFd_ = -1;
  std::unique_ptr<Curses> curses_;
  term::KeyMap keys_;
  Cell shadow_[Screen::kRows][Screen::kCols];
  const Screen* last_ = nullptr;  // the screen of the last present
  std::uint64_t lastVersion_ = 0;
  bool full_ = true;  // the next present draws every cell
  bool suspended_ = false;
  int cursorShown_ = -1;                   // curs_set state we asked for, -1 unknown
  int messageRows_ = 0, messageCols_ = 0;  // the size the too-small message is drawn for
  bool wasDropped_ = false;                // readOne read something that is no Key
};

// Installs a TerminalBackend on the process's terminal into the console.
// Throws std::runtime_error, saying so, when standard input or output is not a
// terminal, or when the terminal cannot be used.
void useTerminal();

}  // namespace kvt
