// Names of the keys, both ways.
#include "runtime/screen/keys.h"

#include <array>
#include <utility>

#include "runtime/base/glyphs.h"

namespace kvt {
namespace {

// Translates between keys and their text names. Keys without a character of their own, and Space,
// are found in this table in both directions; the other printable keys are named by their
// character, in UTF-8 when it lies beyond ASCII.
constexpr std::array<std::pair<Key, std::string_view>, 30> kNamed{{
    {Key::Backspace, "Backspace"},
    {Key::Tab, "Tab"},
    {Key::Enter, "Enter"},
    {Key::Esc, "Esc"},
    {Key::Space, "Space"},
    {Key::F1, "F1"},
    {Key::F2, "F2"},
    {Key::F3, "F3"},
    {Key::F4, "F4"},
    {Key::F5, "F5"},
    {Key::F6, "F6"},
    {Key::F7, "F7"},
    {Key::F8, "F8"},
    {Key::F9, "F9"},
    {Key::F10, "F10"},
    {Key::Ins, "Ins"},
    {Key::Del, "Del"},
    {Key::Home, "Home"},
    {Key::End, "End"},
    {Key::Up, "Up"},
    {Key::Down, "Down"},
    {Key::Left, "Left"},
    {Key::Right, "Right"},
    {Key::PgUp, "PgUp"},
    {Key::PgDn, "PgDn"},
    {Key::CtrlPgUp, "CtrlPgUp"},
    {Key::CtrlPgDn, "CtrlPgDn"},
    {Key::CtrlLeft, "CtrlLeft"},
    {Key::CtrlRight, "CtrlRight"},
    {Key::ShiftTab, "ShiftTab"},
}};

}  // namespace

std::string keyName(Key k) {
  for (const auto& [key, name] : kNamed)
    if (key == k) return std::string(name);
  // Tested before isPrintable(), which is true for these keys too and would yield the bare
  // code-page byte instead of UTF-8.
  if (isCodePageChar(k)) return glyph::utf8Of(glyph::unicodeOf(glyph::Glyph(int(k))));
  if (isPrintable(k)) return std::string(1, charOf(k));
  return "None";
}

std::optional<Key> keyFromName(std::string_view name) {
  for (const auto& [key, n] : kNamed)
    if (n == name) return key;
  if (name.size() == 1 && isPrintable(keyOf(name[0]))) return keyOf(name[0]);
  const std::string g = glyph::fromUtf8(name);
  // The name must survive the trip back through keyName(), so text that converts to a glyph with a
  // different spelling is refused.
  if (g.size() == 1 && isCodePageChar(keyOf(g[0])) && keyName(keyOf(g[0])) == name) return keyOf(g[0]);
  return std::nullopt;
}

}  // namespace kvt
