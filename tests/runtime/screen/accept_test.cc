// The accept engine, rule by rule, through the headless console.
#include "runtime/screen/accept.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/base/clock.h"
#include "runtime/base/date.h"
#include "runtime/screen/console.h"
#include "runtime/screen/headless.h"

namespace kvt {
namespace {

const Attr kEntry{Color::White, Color::Red};
const Attr kBar{Color::Black, Color::LightGrey};

class AcceptTest : public ::testing::Test {
 protected:
  void SetUp() override { io = &useHeadless(); }
  void TearDown() override {
    console::install(nullptr);
    clock::useSystem();
  }
  Headless* io;
};

// A small form: hidden first field, name (text 10), SS No, date, pause.
struct Form {
  Fields f;
  int first = f.hidden();
  int name = f.entry(5, 10, Picture::text(10), kEntry);
  int ssn = f.entry(6, 10, Picture::pattern("###-##-####"), kEntry);
  int date = f.entry(7, 10, Picture::date(), kEntry);
  int pause = f.pause(9, 10, "- Press Enter -", attrs::Message.blinking());
};

TEST_F(AcceptTest, CompletedFieldsAdvanceAndHoldTheirParsedValues) {
  Form form;
  form.f.select(form.name);
  io->type("Smith").key(Key::Enter).type("123456789").key(Key::Tab).type("12/25/26").key(Key::Down);
  EXPECT_EQ(form.f.accept(), Key::Enter);
  EXPECT_EQ(form.f.field(), form.name);
  EXPECT_EQ(form.f.text(form.name), "Smith");
  EXPECT_EQ(form.f.current(), form.ssn);
  EXPECT_EQ(form.f.accept(), Key::Tab);
  EXPECT_EQ(form.f.number(form.ssn), 123456789);
  EXPECT_EQ(screen().glyphsAt(6, 10, 11), "123-45-6789");
  EXPECT_EQ(form.f.accept(), Key::Down);
  EXPECT_EQ(form.f.number(form.date), *dayNumber(2026, 12, 25));
  EXPECT_EQ(form.f.current(), form.pause);
  EXPECT_EQ(screen().at(5, 10).attr, kEntry);
}

TEST_F(AcceptTest, TheFirstKeyReplacesTheTextAndMovingFirstEditsIt) {
  Form form;
  form.f.setText(form.name, "Johnson");
  form.f.select(form.name);
  io->type("Lee").key(Key::Enter);
  form.f.accept();
  EXPECT_EQ(form.f.text(form.name), "Lee");
  io->keys({Key::End, Key::Backspace}).type("ward").key(Key::Enter);
  form.f.select(form.name);
  form.f.accept();
  EXPECT_EQ(form.f.text(form.name), "Leward");
}

TEST_F(AcceptTest, EditingKeys) {
  struct Case {
    const char* start;
    std::vector<Key> keys;
    const char* result;
  } cases[] = {
      {"abcdef", {Key::Home, Key::Del}, "bcdef"},
      {"abcdef", {Key::Right, Key::Right, Key::Backspace}, "acdef"},
      {"abcdef", {Key::Right, Key::Ins, keyOf('X')}, "aXbcdef"},
      {"abcdef", {Key::Right, keyOf('X')}, "aXcdef"},  // overtype is the start state
      {"ab cd", {Key::CtrlRight, keyOf('X')}, "ab Xd"},
      {"ab cd", {Key::End, Key::CtrlLeft, keyOf('Y')}, "ab Yd"},
      {"abc", {Key::Left, Key::Backspace}, "abc"},  // nothing before the start
  };
  for (const auto& c : cases) {
    Fields f;
    int e = f.entry(3, 3, Picture::text(10), kEntry);
    f.setText(e, c.start);
    for (Key k : c.keys) io->key(k);
    io->key(Key::Enter);
    f.accept();
    EXPECT_EQ(f.text(e), c.result) << c.start;
  }
}

TEST_F(AcceptTest, ARefusedTextBeepsAndKeepsTheCursorInTheField) {
  Form form;
  form.f.select(form.date);
  io->type("13/45/26").key(Key::Enter).key(Key::Home).type("12/05/26").key(Key::Enter);
  form.f.accept();
  EXPECT_EQ(io->beeps(), 1);
  EXPECT_EQ(form.f.field(), form.date);
  EXPECT_EQ(form.f.number(form.date), *dayNumber(2026, 12, 5));
}

TEST_F(AcceptTest, PatternEntriesSkipTheirLiteralsAndRefuseLetters) {
  Fields f;
  int phone = f.entry(3, 3, Picture::pattern("(###) ###-####"), kEntry);
  io->type("2125x551234").key(Key::Enter);
  f.accept();
  EXPECT_EQ(io->beeps(), 1);
  EXPECT_EQ(screen().glyphsAt(3, 3, 14), "(212) 555-1234");
  EXPECT_EQ(f.number(phone), 2125551234);
}

TEST_F(AcceptTest, AlertedKeysReturnAtOnceAndTheFieldStaysCurrent) {
  Form form;
  form.f.alert(Key::F2);
  form.f.select(form.name);
  io->type("Ann").key(Key::F2);
  EXPECT_EQ(form.f.accept(), Key::F2);
  EXPECT_EQ(form.f.field(), form.name);
  EXPECT_EQ(form.f.current(), form.name);
  EXPECT_EQ(form.f.text(form.name), "Ann");  // the edit is taken
  form.f.clearAlerts();
  io->key(Key::F2).type("e").key(Key::Enter);  // not alerted any more: ignored
  EXPECT_EQ(form.f.accept(), Key::Enter);
  EXPECT_EQ(form.f.text(form.name), "e");
}

TEST_F(AcceptTest, AnEditThePictureRefusesIsDroppedByAKeyThatLeavesWithoutTheValues) {
  Form form;
  form.f.setNumber(form.date, *dayNumber(2026, 1, 2));
  form.f.alertLeaving(Key::F10);
  form.f.select(form.date);
  io->type("99/99/99").key(Key::F10);
  EXPECT_EQ(form.f.accept(), Key::F10);
  EXPECT_EQ(io->beeps(), 1);
  EXPECT_EQ(form.f.number(form.date), *dayNumber(2026, 1, 2));
  EXPECT_EQ(screen().glyphsAt(7, 10, 8), " 1/02/26");
}

// A text the picture refuses cannot be left by any key that would take it: a
// beep, the cursor and the text stay, and the user can mend it there.
TEST_F(AcceptTest, ARefusedTextCannotBeLeftByAnyKeyThatTakesIt) {
  for (Key k : {Key::Enter, Key::Tab, Key::Down, Key::Up, Key::ShiftTab, Key::F2}) {
    SCOPED_TRACE(int(k));
    Form form;
    form.f.setNumber(form.date, *dayNumber(2026, 1, 2));
    form.f.alert(Key::F2);
    form.f.select(form.date);
    const int beeps = io->beeps();
    io->type("99/99/99").key(k).then([&] {
      EXPECT_EQ(io->beeps(), beeps + 1);
      EXPECT_EQ(screen().glyphsAt(7, 10, 8), "99/99/99");
      EXPECT_EQ(screen().cursorCol(), 17);  // on the date's last column
      EXPECT_EQ(screen().cursorRow(), 7);
    });
    io->key(Key::Home).type("01/02/27").key(Key::Enter);
    EXPECT_EQ(form.f.accept(), Key::Enter);
    EXPECT_EQ(form.f.field(), form.date);
    EXPECT_EQ(form.f.number(form.date), *dayNumber(2027, 1, 2));
    EXPECT_EQ(io->pending(), 0u);
  }
}

// An entry the user leaves as it showed its value keeps the value exactly, what
// ever the picture would read from the text shown: a date of another century
// than the two-digit window's, a number too wide for its picture, a text wider
// than its entry. Walked through with Enter, Up and an alerted key alike.
TEST_F(AcceptTest, AnUntouchedEntryKeepsItsValueExactly) {
  const Date born = *dayNumber(1930, 3, 4);  // " 3/04/30" reads as 2030 in the window
  for (Key k : {Key::Enter, Key::Up, Key::F2}) {
    SCOPED_TRACE(int(k));
    Fields f;
    f.entry(3, 10, Picture::text(5), kEntry);  // Up from the first entry below goes here
    f.reportBack();
    const int wide = f.entry(4, 10, Picture::number(3), kEntry);
    const int name = f.entry(5, 10, Picture::text(5), kEntry);
    const int date = f.entry(7, 10, Picture::date(), kEntry);
    f.setNumber(wide, 12345);
    f.setText(name, "Alexandria");
    f.setNumber(date, born);
    f.alert(Key::F2);
    ASSERT_EQ(screen().glyphsAt(4, 10, 3), "***");
    ASSERT_EQ(screen().glyphsAt(5, 10, 5), "Alexa");
    ASSERT_EQ(screen().glyphsAt(7, 10, 8), " 3/04/30");
    const int beeps = io->beeps();
    for (int n : {wide, name, date}) {
      f.select(n);
      io->key(k);
      f.accept();
      EXPECT_EQ(f.field(), n);
    }
    EXPECT_EQ(io->beeps(), beeps);
    EXPECT_EQ(f.number(wide), 12345);
    EXPECT_EQ(f.text(name), "Alexandria");
    EXPECT_EQ(f.number(date), born);
    // Typed over, the text is read again.
    f.select(date);
    io->type("3/04/30").key(Key::Enter);
    f.accept();
    EXPECT_EQ(f.number(date), *dayNumber(2030, 3, 4));
  }
}

// With reportBack(), Up out of an entry ends the accept: the field left and
// the key are told, and the field before it is current.
TEST_F(AcceptTest, UpEndsTheAcceptWhenTheScreenAsksForIt) {
  Form form;
  form.f.reportBack();
  form.f.select(form.date);
  io->type("3/04/27").key(Key::Up).key(Key::Enter);
  EXPECT_EQ(form.f.accept(), Key::Up);
  EXPECT_TRUE(form.f.leftBack());
  EXPECT_EQ(form.f.field(), form.date);
  EXPECT_EQ(form.f.current(), form.ssn);
  EXPECT_EQ(form.f.number(form.date), *dayNumber(2027, 3, 4));
  EXPECT_EQ(form.f.accept(), Key::Enter);
  EXPECT_FALSE(form.f.leftBack());
  EXPECT_EQ(form.f.field(), form.ssn);
}

TEST_F(AcceptTest, EscGoesToTheHiddenFirstFieldAndReturns) {
  Form form;
  form.f.select(form.date);
  io->key(Key::Esc);
  EXPECT_EQ(form.f.accept(), Key::Esc);
  EXPECT_EQ(form.f.field(), form.first);
  // Without a hidden first field, Esc moves to field 1 and editing goes on there.
  Fields g;
  int a = g.entry(3, 3, Picture::text(5), kEntry);
  int b = g.entry(4, 3, Picture::text(5), kEntry);
  g.select(b);
  io->type("x").key(Key::Esc).type("y").key(Key::Enter);
  g.accept();
  EXPECT_EQ(g.field(), a);
  EXPECT_EQ(g.text(a), "y");
  EXPECT_EQ(g.text(b), "x");
}

TEST_F(AcceptTest, AHiddenFieldTakesOneKeyAndPassesTypingOn) {
  Form form;
  io->type("J").type("o").key(Key::Enter);
  EXPECT_EQ(form.f.accept(), keyOf('J'));
  EXPECT_EQ(form.f.field(), form.first);
  EXPECT_EQ(form.f.accept(), Key::Enter);
  EXPECT_EQ(form.f.text(form.name), "Jo");
  // A non-printable key is only the hidden field's.
  form.f.select(form.first);
  io->key(Key::Down).type("K").key(Key::Enter);
  form.f.accept();
  form.f.accept();
  EXPECT_EQ(form.f.text(form.name), "K");
}

TEST_F(AcceptTest, AHiddenFieldThatPassesEveryKeyOnHandsTheKeyToTheNextField) {
  struct Case {
    Key first;
    Key ends;          // the key the name entry completes with
    const char* name;  // the entry's text afterwards
  };
  const Case cases[] = {
      {Key::Enter, Key::Enter, "Old"},  // Enter completes the name at once
      {Key::Down, Key::Down, "Old"},
      {keyOf('N'), Key::Enter, "N"},  // a letter starts the text
  };
  for (const Case& c : cases) {
    Fields f;
    const int first = f.hidden(true);
    const int name = f.entry(5, 10, Picture::text(10), kEntry);
    f.entry(6, 10, Picture::text(10), kEntry);
    f.setText(name, "Old");
    io->key(c.first);
    if (c.first != Key::Enter && c.first != Key::Down) io->key(Key::Enter);
    EXPECT_EQ(f.accept(), c.first);
    EXPECT_EQ(f.field(), first);
    EXPECT_EQ(f.accept(), c.ends) << keyName(c.first);
    EXPECT_EQ(f.field(), name) << keyName(c.first);
    EXPECT_EQ(f.text(name), c.name) << keyName(c.first);
    EXPECT_EQ(io->pending(), 0u) << keyName(c.first);
  }
}

TEST_F(AcceptTest, CharactersOfTheCodePageAreTypedIntoTextsAndRefusedByNumbers) {
  Fields f;
  const int name = f.entry(5, 10, Picture::text(10), kEntry, EntryOptions{.upper = true});
  const int ssn = f.entry(6, 10, Picture::pattern("###-##-####"), kEntry);
  const Key eAcute = Key(0x82);  // é in the code page
  io->type("caf").key(eAcute).key(Key::Enter);
  f.accept();
  EXPECT_EQ(f.text(name), "CAF\x82");  // letters made upper case, é kept as its byte
  EXPECT_EQ(screen().rowUtf8(5).substr(9, 5), "CAF\u00e9");
  const int beeps = io->beeps();
  io->key(eAcute).type("123456789").key(Key::Enter);
  f.accept();
  EXPECT_EQ(io->beeps(), beeps + 1);
  EXPECT_EQ(f.number(ssn), 123456789);
}

TEST_F(AcceptTest, UpGoesBackToThePreviousVisibleFieldWithoutCompleting) {
  Form form;
  form.f.select(form.ssn);
  io->key(Key::Up).type("Zed").key(Key::Enter);
  form.f.accept();
  EXPECT_EQ(form.f.field(), form.name);
  EXPECT_EQ(form.f.text(form.name), "Zed");
  // Up on the first visible field stays there.
  form.f.select(form.name);
  io->key(Key::Up).type("Q").key(Key::Enter);
  form.f.accept();
  EXPECT_EQ(form.f.field(), form.name);
}

TEST_F(AcceptTest, PauseCompletesWithAnyKey) {
  Form form;
  form.f.showAll();
  EXPECT_EQ(screen().glyphsAt(9, 10, 15), "- Press Enter -");
  EXPECT_TRUE(screen().at(9, 10).attr.blink());
  form.f.select(form.pause);
  io->type("x");
  EXPECT_EQ(form.f.accept(), keyOf('x'));
  EXPECT_EQ(form.f.field(), form.pause);
  EXPECT_EQ(form.f.current(), form.first);  // the last field is followed by the first
}

TEST_F(AcceptTest, MenusMoveTheHighlightChooseByHotLetterAndShowDescriptions) {
  Fields f;
  const Attr normal{Color::White, Color::Blue};
  int m = f.menu({{11, 31, " Main menu ", 'M', "Go back to MAIN MENU"},
                  {12, 31, " Patients  ", 'P', "Go to PATIENTS table"},
                  {13, 31, " inVoicing ", 'V', ""}},
                 normal, attrs::Highlight);
  f.showAll();
  EXPECT_EQ(screen().at(11, 31).attr, attrs::Highlight);
  EXPECT_EQ(screen().at(12, 31).attr, normal);
  io->key(Key::Down).then([&] {
    EXPECT_EQ(screen().at(12, 35).attr, attrs::Highlight);
    EXPECT_EQ(screen().at(11, 35).attr, normal);
    EXPECT_EQ(screen().glyphsAt(24, 2, 20), "Go to PATIENTS table");
  });
  io->key(Key::Up).key(Key::Up).key(Key::Enter);  // wraps to the last item
  EXPECT_EQ(f.accept(), Key::Enter);
  EXPECT_EQ(f.choice(m), 3);
  EXPECT_EQ(screen().glyphsAt(24, 2, 20), std::string(20, ' '));  // no description
  io->type("p");
  EXPECT_EQ(f.accept(), keyOf('p'));
  EXPECT_EQ(f.choice(m), 2);
  io->type("z").key(Key::Enter);  // not a hot letter
  f.accept();
  EXPECT_EQ(io->beeps(), 1);
  EXPECT_EQ(f.choice(m), 2);
}

TEST_F(AcceptTest, ListsMoveTheBarInsideThePageAndReturnAtItsEdges) {
  Fields f;
  f.hidden();
  int list = f.list(7, 2, 16, 78, kBar);
  for (int r = 7; r < 12; ++r) screen().text(r, 3, "line", attrs::Normal);
  f.setLines(list, 5);
  f.select(list);
  io->keys({Key::Down, Key::Down}).then([&] {
    EXPECT_EQ(screen().at(9, 2).attr, kBar);
    EXPECT_EQ(screen().at(9, 79).attr, kBar);
    EXPECT_EQ(screen().at(8, 2).attr, attrs::Normal);
  });
  io->keys({Key::Down, Key::Down, Key::Down});
  EXPECT_EQ(f.accept(), Key::Down);  // on the last filled line
  EXPECT_EQ(f.choice(list), 5);
  EXPECT_EQ(screen().at(11, 2).attr, attrs::Normal);  // the bar is off between accepts
  f.select(list);
  io->key(Key::PgDn);
  EXPECT_EQ(f.accept(), Key::PgDn);
  f.select(list);
  f.setChoice(list, 1);
  io->key(Key::Up);
  EXPECT_EQ(f.accept(), Key::Up);
  f.select(list);
  io->type("s");
  EXPECT_EQ(f.accept(), keyOf('s'));
  EXPECT_EQ(f.field(), list);
}

TEST_F(AcceptTest, ABarCoversEveryRowOfALineOfSeveralRows) {
  Fields f;
  f.hidden();
  int list = f.list(6, 9, 4, 61, kBar, 2);  // 4 lines of 2 rows: screen rows 6 to 13
  f.setLines(list, 4);
  f.select(list);
  io->key(Key::Down).then([&] {
    for (int r : {8, 9}) {
      EXPECT_EQ(screen().at(r, 9).attr, kBar) << r;
      EXPECT_EQ(screen().at(r, 69).attr, kBar) << r;
    }
    for (int r : {6, 7, 10}) EXPECT_EQ(screen().at(r, 9).attr, attrs::Normal) << r;
  });
  io->keys({Key::Down, Key::Down, Key::Down});  // the last Down is on the last line
  EXPECT_EQ(f.accept(), Key::Down);
  EXPECT_EQ(f.choice(list), 4);
  for (int r = 6; r <= 13; ++r) EXPECT_EQ(screen().at(r, 9).attr, attrs::Normal) << r;
}

TEST_F(AcceptTest, TextBlocksEditLinesAndCompleteAtTheEnd) {
  Fields f;
  int t = f.textBlock(4, 5, 3, 10, kEntry);
  io->type("ab").key(Key::Enter).type("cd").key(Key::Down).key(Key::Home).type("e").key(Key::Enter);
  EXPECT_EQ(f.accept(), Key::Enter);
  EXPECT_EQ(f.text(t),
            "ab        "
            "cd        "
            "e         ");
  EXPECT_EQ(screen().glyphsAt(5, 5, 2), "cd");
}

TEST_F(AcceptTest, DisplayOnlyItemsWriteThroughTheirPicture) {
  display(3, 65, Picture::number(6, 2).currency().commas().trailingMinus(), -123456, kEntry);
  display(3, 35, Picture::text(6), "Blue Cross", attrs::Normal);
  EXPECT_EQ(screen().glyphsAt(3, 65, 12), "  $1,234.56-");
  EXPECT_EQ(screen().glyphsAt(3, 35, 7), "Blue C ");
  EXPECT_EQ(screen().at(3, 65).attr, kEntry);
}

TEST_F(AcceptTest, TheIdleProcedureRunsOnceASecondWhileWaiting) {
  int runs = 0;
  console::setIdle([&] { ++runs; });
  Fields f;
  f.entry(3, 3, Picture::text(5), kEntry);
  io->tick(3).key(Key::Enter);
  f.accept();
  EXPECT_EQ(runs, 4);  // at the start of the wait and after each of three seconds
  console::setIdle({});
}

}  // namespace
}  // namespace kvt
