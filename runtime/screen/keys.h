// The keys of the suite as one closed set, whatever the terminal sends.
// Printable characters are their own codes: ASCII 32 to 126, and 128 to 255 for
// the characters of the screen's code page beyond ASCII (glyphs.h: a typed "é"
// is the code-page byte 0x82). The other keys have codes above 255. Backends
// translate terminal input into these codes and drop anything else (a
// character the code page cannot hold, Ctrl-C: with a beep), so program code
// only ever sees a Key.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kvt {

enum class Key : int {
  None = 0,
  Backspace = 8,
  Tab = 9,
  Enter = 13,
  Esc = 27,
  Space = 32,
  // 33..126, 128..255: the printable characters themselves.
  F1 = 256,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  Ins,
  Del,
  Home,
  End,
  Up,
  Down,
  Left,
  Right,
  PgUp,
  PgDn,
  CtrlPgUp,
  CtrlPgDn,
  CtrlLeft,
  CtrlRight,
  ShiftTab,
};

constexpr bool isCodePageChar(Key k) { return int(k) >= 128 && int(k) <= 255; }
constexpr bool isPrintable(Key k) { return (int(k) >= 32 && int(k) <= 126) || isCodePageChar(k); }
constexpr char charOf(Key k) { return isPrintable(k) ? char(int(k)) : '\0'; }
constexpr Key keyOf(char c) { return Key(int(static_cast<unsigned char>(c))); }
constexpr Key functionKey(int n) { return Key(int(Key::F1) + n - 1); }

// A stable name for a key ("F2", "CtrlPgDn", "a"): for tests, logs and the key-echo tool.
std::string keyName(Key k);
// The key of a name produced by keyName, or nullopt.
std::optional<Key> keyFromName(std::string_view name);

}  // namespace kvt
