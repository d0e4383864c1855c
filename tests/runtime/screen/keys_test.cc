// Key names both ways, and the characters a terminal delivers: ASCII, the
// code page's characters beyond ASCII as their code-page bytes, nothing else.
#include "runtime/screen/keys.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/screen/keymap.h"

namespace kvt {
namespace {

TEST(Keys, NamesGoBothWaysForEveryKindOfKey) {
  struct Case {
    Key key;
    const char* name;
  };
  const Case cases[] = {
      {Key::F2, "F2"},         {Key::CtrlPgDn, "CtrlPgDn"}, {Key::Enter, "Enter"},
      {keyOf('a'), "a"},       {keyOf('~'), "~"},           {Key(0x82), "\xc3\xa9"},  // é
      {Key(0xA5), "\xc3\x91"}, {Key(0xE1), "\xc3\x9f"},                               // Ñ, ß
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keyName(c.key), c.name) << int(c.key);
    EXPECT_EQ(keyFromName(c.name), c.key) << c.name;
  }
  EXPECT_EQ(keyFromName("\xe2\x82\xac"), std::nullopt);  // €: not in the code page
  EXPECT_EQ(keyFromName("Nothing"), std::nullopt);
}

TEST(Keys, CodePageCharactersArePrintableAndOthersAreNot) {
  EXPECT_TRUE(isPrintable(Key(0x82)));
  EXPECT_TRUE(isPrintable(Key(0xFF)));
  EXPECT_FALSE(isPrintable(Key(0x7F)));
  EXPECT_FALSE(isPrintable(Key::F1));
  EXPECT_EQ(charOf(Key(0x82)), '\x82');
}

TEST(Keys, ACharacterFromTheTerminalIsItsCodePageByteOrNoKey) {
  struct Case {
    wchar_t ch;
    std::optional<Key> key;
  };
  const Case cases[] = {
      {L'A', keyOf('A')},     {L'\r', Key::Enter}, {0x7F, Key::Backspace}, {0xE9, Key(0x82)},  // é
      {0xBD, Key(0xAB)},                                                                       // ½
      {0x2591, Key(0xB0)},                                                                     // light shade
      {0x20AC, std::nullopt},                                                                  // €
      {0x0141, std::nullopt},                                                                  // Ł
      {3, std::nullopt},                                                                       // Ctrl-C
  };
  for (const Case& c : cases) EXPECT_EQ(term::KeyMap::ofChar(c.ch), c.key) << int(c.ch);
}

}  // namespace
}  // namespace kvt
