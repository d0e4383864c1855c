// The terminal's keys as data: which curses key codes, terminfo key names and
// escape sequences are which Key. The terminal backend (terminal.h) loads the
// map once its curses screen is set up and asks it for every code curses reads.
//
// Three tables feed the map, in this order:
//  1. curses' own key codes (KEY_F(1), KEY_HOME, KEY_FIND, ...), which curses
//     reads through the terminfo entry of TERM;
//  2. extended terminfo names (kPRV5 for Ctrl-PgUp, ...), whose codes curses
//     assigns at start-up; keyname() of such a code is the name;
//  3. xterm-style sequences the suite's keys send on common terminals
//     (ESC[5;5~ for Ctrl-PgUp, ESC[1~ for Home, ...). A sequence that the
//     terminfo entry does not bind to any key is bound with define_key to a
//     code of our own, so a terminal that sends it is understood even when its
//     entry does not say so; a sequence already bound keeps its binding.
// Characters map to themselves (printable ASCII), CR and LF to Enter, 8 and 127
// to Backspace, TAB to Tab and a lone ESC to Esc. Every other code or character
// has no Key and is dropped by the backend.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/screen/keys.h"

namespace kvt::term {

class KeyMap {
 public:
  // Builds the map for the current curses screen (set_term), binding the
  // sequences of table 3 that its terminfo entry lacks. REQUIRES: keypad mode.
  void load();

  // The Key of a curses key code (wget_wch's KEY_CODE_YES results).
  std::optional<Key> ofCode(int code) const;
  // The Key of a character read from the terminal: ASCII and the editing
  // controls, and a character of the code page beyond ASCII as its code-page
  // byte (keys.h). None for anything else.
  static std::optional<Key> ofChar(wchar_t ch);

  // The sequences load() had to bind itself (readable, ESC shown as "\E"), for
  // tests and diagnostics.
  const std::vector<std::string>& added() const { return added_; }

 private:
  std::unordered_map<int, Key> codes_;
  std::vector<std::string> added_;
};

// A sequence with ESC and control bytes made readable ("\E[5;5~", "^H").
std::string printable(const std::string& seq);

}  // namespace kvt::term
