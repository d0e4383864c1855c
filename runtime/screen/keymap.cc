// The key tables of the terminal backend and their loading into curses.
#define NCURSES_WIDECHAR 1
#include "runtime/screen/keymap.h"

#include <curses.h>

#include <array>
#include <utility>

#include "runtime/base/glyphs.h"

namespace kvt::term {
namespace {

// 1. curses key codes. Home and End come as KEY_FIND/KEY_SELECT from entries
// whose terminals send the VT220 ESC[1~ / ESC[4~, and as KEY_A1/KEY_C1 from
// keypads; KEY_A3/KEY_C3 are the keypad's PgUp/PgDn.
struct CodeEntry {
  int code;
  Key key;
};
const std::array kCodes{
    CodeEntry{KEY_F(1), Key::F1},       CodeEntry{KEY_F(2), Key::F2},
    CodeEntry{KEY_F(3), Key::F3},       CodeEntry{KEY_F(4), Key::F4},
    CodeEntry{KEY_F(5), Key::F5},       CodeEntry{KEY_F(6), Key::F6},
    CodeEntry{KEY_F(7), Key::F7},       CodeEntry{KEY_F(8), Key::F8},
    CodeEntry{KEY_F(9), Key::F9},       CodeEntry{KEY_F(10), Key::F10},
    CodeEntry{KEY_IC, Key::Ins},        CodeEntry{KEY_DC, Key::Del},
    CodeEntry{KEY_HOME, Key::Home},     CodeEntry{KEY_FIND, Key::Home},
    CodeEntry{KEY_A1, Key::Home},       CodeEntry{KEY_END, Key::End},
    CodeEntry{KEY_SELECT, Key::End},    CodeEntry{KEY_C1, Key::End},
    CodeEntry{KEY_UP, Key::Up},         CodeEntry{KEY_DOWN, Key::Down},
    CodeEntry{KEY_LEFT, Key::Left},     CodeEntry{KEY_RIGHT, Key::Right},
    CodeEntry{KEY_PPAGE, Key::PgUp},    CodeEntry{KEY_A3, Key::PgUp},
    CodeEntry{KEY_NPAGE, Key::PgDn},    CodeEntry{KEY_C3, Key::PgDn},
    CodeEntry{KEY_ENTER, Key::Enter},   CodeEntry{KEY_BACKSPACE, Key::Backspace},
    CodeEntry{KEY_BTAB, Key::ShiftTab},
};

// 2. Extended terminfo names (xterm's modifier keys: 5 is Ctrl).
struct CapEntry {
  const char* cap;
  Key key;
};
const std::array kCaps{
    CapEntry{"kPRV5", Key::CtrlPgUp},
    CapEntry{"kNXT5", Key::CtrlPgDn},
    CapEntry{"kLFT5", Key::CtrlLeft},
    CapEntry{"kRIT5", Key::CtrlRight},
};

// 3. Sequences bound when the entry lacks them: xterm's modifier keys, the
// VT220 and xterm forms of Home/End (a terminal multiplexer sends ESC[1~ and
// ESC[4~ whatever TERM says), both cursor-key modes, the keypad's Enter and
// back-tab, and the usual editing and function keys.
struct SeqEntry {
  const char* seq;
  Key key;
};
const std::array kSeqs{
    SeqEntry{"\033[5;5~", Key::CtrlPgUp},  SeqEntry{"\033[6;5~", Key::CtrlPgDn}, SeqEntry{"\033[1;5D", Key::CtrlLeft},
    SeqEntry{"\033[1;5C", Key::CtrlRight}, SeqEntry{"\033[1~", Key::Home},       SeqEntry{"\033[4~", Key::End},
    SeqEntry{"\033[7~", Key::Home},        SeqEntry{"\033[8~", Key::End},        SeqEntry{"\033[H", Key::Home},
    SeqEntry{"\033[F", Key::End},          SeqEntry{"\033OH", Key::Home},        SeqEntry{"\033OF", Key::End},
    SeqEntry{"\033[A", Key::Up},           SeqEntry{"\033[B", Key::Down},        SeqEntry{"\033[D", Key::Left},
    SeqEntry{"\033[C", Key::Right},        SeqEntry{"\033OA", Key::Up},          SeqEntry{"\033OB", Key::Down},
    SeqEntry{"\033OD", Key::Left},         SeqEntry{"\033OC", Key::Right},       SeqEntry{"\033[2~", Key::Ins},
    SeqEntry{"\033[3~", Key::Del},         SeqEntry{"\033[5~", Key::PgUp},       SeqEntry{"\033[6~", Key::PgDn},
    SeqEntry{"\033OM", Key::Enter},        SeqEntry{"\033[Z", Key::ShiftTab},    SeqEntry{"\033OP", Key::F1},
    SeqEntry{"\033OQ", Key::F2},           SeqEntry{"\033OR", Key::F3},          SeqEntry{"\033OS", Key::F4},
    SeqEntry{"\033[11~", Key::F1},         SeqEntry{"\033[12~", Key::F2},        SeqEntry{"\033[13~", Key::F3},
    SeqEntry{"\033[14~", Key::F4},         SeqEntry{"\033[15~", Key::F5},        SeqEntry{"\033[17~", Key::F6},
    SeqEntry{"\033[18~", Key::F7},         SeqEntry{"\033[19~", Key::F8},        SeqEntry{"\033[20~", Key::F9},
    SeqEntry{"\033[21~", Key::F10},
};

// Our own codes for the sequences we bind: far above curses' codes (KEY_MAX
// and the extended names just after it), below the 16-bit limit of its tables.
constexpr int kOwnCodeBase = 0x5000;

int ownCode(Key k) { return kOwnCodeBase + int(k) - int(Key::F1); }

}  // namespace

void KeyMap::load() {
  codes_.clear();
  added_.clear();
  for (const auto& e : kCodes) codes_[e.code] = e.key;
  for (const auto& e : kCaps) {
    const char* seq = tigetstr(e.cap);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): tigetstr's (char*)-1 for a capability that is no string
    if (seq == nullptr || seq == reinterpret_cast<char*>(-1)) continue;
    if (int code = key_defined(seq); code > 0) codes_.emplace(code, e.key);
  }
  for (const auto& e : kSeqs) {
    // > 0: bound already (possibly to a code of table 1 or 2); < 0: a prefix
    // of a longer binding, which define_key would break.
    if (key_defined(e.seq) != 0) continue;
    int code = ownCode(e.key);
    if (define_key(e.seq, code) != OK) continue;
    codes_[code] = e.key;
    added_.push_back(printable(e.seq));
  }
}

std::optional<Key> KeyMap::ofCode(int code) const {
  auto it = codes_.find(code);
  if (it == codes_.end()) return std::nullopt;
  return it->second;
}

std::optional<Key> KeyMap::ofChar(wchar_t ch) {
  switch (ch) {
    case L'\r':
    case L'\n': return Key::Enter;
    case L'\t': return Key::Tab;
    case 8:
    case 127: return Key::Backspace;
    case 27: return Key::Esc;
    default: break;
  }
  if (ch >= 32 && ch <= 126) return Key(int(ch));
  // A character of the code page beyond ASCII is typed as its code-page byte.
  if (ch >= 128) {
    const glyph::Glyph g = glyph::glyphOf(char32_t(ch));
    if (g >= 128) return Key(int(g));
  }
  return std::nullopt;
}

std::string printable(const std::string& seq) {
  std::string out;
  for (unsigned char c : seq) {
    if (c == 27) {
      out += "\\E";
    } else if (c < 32 || c == 127) {
      out += '^';
      out += char(c ^ 0x40);
    } else {
      out += char(c);
    }
  }
  return out;
}

}  // namespace kvt::term
