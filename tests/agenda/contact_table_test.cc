// The contact table: the name list (order, equal names, the current contact on
// the first line after a sort), paging, the locator, a contact another station
// deleted, the dial keys, the empty file and the hand-over to the menu.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "agenda_fixture.h"

namespace kvt::agd {
namespace {

using Table = AgendaTest;
using Names = std::vector<std::string>;

TEST_F(Table, TheScreenShowsItsFrameHeadingsAndKeyLine) {
  addContact({"Smith", "John", 3125550123, 0});
  io->then([&] {
    EXPECT_EQ(at(1, 35, 13), "R O L O D E X");
    EXPECT_EQ(at(3, 10, 5), "Name:");
    EXPECT_EQ(at(7, 11, 4), "Name");
    EXPECT_EQ(at(7, 42, 7), "Phone 1");
    EXPECT_EQ(at(7, 57, 7), "Phone 2");
    EXPECT_EQ(trimmed(at(24, 1, 80)),
              " Ins Add Enter Select Del Delete  F4 Dial 1 F6 Dial 2  F7 Lbls F8 Envls F9 Ltrs");
    EXPECT_EQ(screen().at(24, 2).attr, attrs::KeyName);
    // The list line: name at 11, the numbers at 42 and 57; a number 0 is blank.
    EXPECT_EQ(at(9, 10, 30), " Smith John                   ");
    EXPECT_EQ(at(9, 40, 31), "  (312)555-0123                ");
    EXPECT_EQ(barLine(), 1);
  });
  runTable();
}

// The colours of the table's screen, cell by cell.
TEST_F(Table, TheScreenItemsHaveTheirColours) {
  addContact({"Smith", "John"});
  struct Cell {
    const char* what;
    int row, col;
    Attr attr;
  };
  const Attr brightOnBlack{Color::White, Color::Black}, frame{Color::White, Color::Blue},
      list{Color::Black, Color::LightGrey}, heading{Color::Blue, Color::LightGrey};
  const Cell cells[] = {
      {"first shade block of row 1", 1, 1, brightOnBlack},
      {"right-pointing triangle", 1, 32, brightOnBlack},
      {"title", 1, 35, brightOnBlack},
      {"left-pointing triangle", 1, 50, brightOnBlack},
      {"last shade block of row 1", 1, 80, brightOnBlack},
      {"frame corner", 2, 1, frame},
      {"frame side", 12, 80, frame},
      {"frame bottom", 23, 40, frame},
      {"inside the frame", 4, 40, frame},
      {"list box corner", 6, 9, list},
      {"heading band start", 7, 11, heading},
      {"heading band end", 7, 68, heading},
      {"underline", 8, 11, list},
      {"down arrow", 9, 2, list},
      {"up arrow", 19, 79, list},
      {"key name", 24, 73, attrs::KeyName},
      {"status row", 25, 40, attrs::Status},
  };
  io->then([&] {
    for (const Cell& c : cells) EXPECT_EQ(screen().at(c.row, c.col).attr, c.attr) << c.what;
  });
  runTable();
}

TEST_F(Table, ContactsAreListedByLastThenFirstNameAndEqualNamesKeepRecordOrder) {
  addContact({"Smith", "John", 1110000001});
  addContact({"Adams", "Zoe"});
  addContact({"Smith", "Anna"});
  addContact({"Smith", "John", 1110000002});
  addContact({"Brown", "Al"});
  addContact({"Smith", "John", 1110000003});
  io->then([&] {
    EXPECT_EQ(listed(), (Names{"Adams Zoe", "Brown Al", "Smith Anna", "Smith John", "Smith John", "Smith John", "", "",
                               "", "", ""}));
    EXPECT_EQ(at(12, 42, 13), "(111)000-0001");
    EXPECT_EQ(at(13, 42, 13), "(111)000-0002");
    EXPECT_EQ(at(14, 42, 13), "(111)000-0003");
  });
  runTable();
}

// Adds contacts named "Name01" .. "NameNN" (first name "A").
void addNumbered(int n) {
  for (int i = 1; i <= n; ++i) {
    char last[16];
    std::snprintf(last, sizeof last, "Name%02d", i);
    AGENDA_DAT.clear();
    CLT.LAST = last;
    CLT.FIRST = "A";
    EXPECT_TRUE(AGENDA_DAT.add());
  }
}

TEST_F(Table, PagingMovesByElevenAndTheLastPageIsFull) {
  addNumbered(30);
  io->key(Key::PgDn).then([&] {
    EXPECT_EQ(listed().front(), "Name12 A");
    EXPECT_EQ(listed().back(), "Name22 A");
  });
  io->key(Key::PgDn).then([&] {
    EXPECT_EQ(listed().front(), "Name20 A");  // the last full page
    EXPECT_EQ(listed().back(), "Name30 A");
  });
  io->key(Key::PgDn).then([&] { EXPECT_EQ(barLine(), 11); });
  io->key(Key::CtrlPgUp).then([&] {
    EXPECT_EQ(listed().front(), "Name01 A");
    EXPECT_EQ(barLine(), 1);
  });
  runTable();
}

TEST_F(Table, AnAddedContactIsShownOnTheFirstLineUnderTheBar) {
  addNumbered(30);
  // "Name155" sorts between Name15 and Name16; the page starts at it.
  io->key(Key::Ins).type("B").key(Key::Enter).type("Name155").key(Key::F2);
  io->then([&] {
    EXPECT_EQ(listed().front(), "Name155 B");
    EXPECT_EQ(listed()[1], "Name16 A");
    EXPECT_EQ(barLine(), 1);
  });
  // Near the end of the list the full last page puts it lower.
  io->key(Key::Ins).type("B").key(Key::Enter).type("Name295").key(Key::F2);
  io->then([&] {
    EXPECT_EQ(listed().back(), "Name30 A");
    EXPECT_EQ(listed()[9], "Name295 B");
    EXPECT_EQ(barLine(), 10);
  });
  runTable();
  EXPECT_EQ(AGENDA_DAT.records(), 32);
}

TEST_F(Table, AChangedNameIsSortedAgainAndFollowedByTheBar) {
  addContact({"Adams", "Zoe"});
  addContact({"Brown", "Al"});
  addContact({"Clark", "Cy"});
  // Adams becomes Zeta: it moves to the end, the limited page shows it on line 3.
  io->key(Key::Enter).type("Zoe").key(Key::Enter).type("Zeta").key(Key::F2).then([&] {
    EXPECT_EQ(listed(), (Names{"Brown Al", "Clark Cy", "Zeta Zoe", "", "", "", "", "", "", "", ""}));
    EXPECT_EQ(barLine(), 3);
  });
  runTable();
}

struct LocatorCase {
  const char* typed;
  std::vector<Key> then;
  const char* shown;  // the locator text on row 3
  const char* barOn;  // the name under the bar
};

class Locator : public AgendaTest, public ::testing::WithParamInterface<LocatorCase> {};

TEST_P(Locator, FindsTheFirstNameNotBelowTheText) {
  const LocatorCase c = GetParam();
  for (const char* last : {"Adams", "Baker", "Baxter", "Cole", "Smith", "Smithsonianwells", "Young"})
    addContact({last, "A"});
  io->type(c.typed);
  for (Key k : c.then) io->key(k);
  io->then([c] {
    EXPECT_EQ(AgendaTest::at(3, 16, 16), std::string(c.shown) + std::string(16 - std::strlen(c.shown), ' '));
    const int line = AgendaTest::barLine();
    ASSERT_GT(line, 0);
    EXPECT_EQ(AgendaTest::trimmed(AgendaTest::at(8 + line, 11, 29)), c.barOn);
  });
  runTable();
}

INSTANTIATE_TEST_SUITE_P(
    Table, Locator,
    ::testing::Values(LocatorCase{"Bax", {}, "Bax", "Baxter A"}, LocatorCase{"Ba", {}, "Ba", "Baker A"},
                      LocatorCase{"Smithsonianwellsz", {}, "Smithsonianwells", "Smithsonianwells A"},
                      LocatorCase{"Zz", {}, "Zz", "Young A"}, LocatorCase{"Coz", {Key::Backspace}, "Co", "Cole A"},
                      LocatorCase{"Bax", {Key::PgDn}, "", "Young A"}));

TEST_F(Table, AContactAnotherStationDeletedIsDroppedAndTheListBuiltAgain) {
  addContact({"Adams", "Zoe"});
  const RecPtr brown = addContact({"Brown", "Al"});
  addContact({"Clark", "Cy"});
  openStation();
  int beeps = 0;
  io->key(Key::Down).then([&] {
    ASSERT_TRUE(station.getByPointer(brown));
    ASSERT_TRUE(station.del());
    beeps = io->beeps();
  });
  // Enter on the contact that is gone: no form, a beep, the list without it.
  io->key(Key::Enter).then([&] {
    EXPECT_EQ(io->beeps(), beeps + 1);
    EXPECT_EQ(listed(), (Names{"Adams Zoe", "Clark Cy", "", "", "", "", "", "", "", "", ""}));
    EXPECT_EQ(messageLine.trimmed(), "Record Not Found: AGENDA.DAT");
  });
  runTable();
}

struct DialCase {
  Key key;
  std::int64_t phone1, phone2;
  bool dials;
  const char* name = "";  // DIAL_NAME as the dial message shows it
};

class DialKeys : public AgendaTest, public ::testing::WithParamInterface<DialCase> {};

// COMM.SET is empty: a dial shows why on row 24 and waits for a key.
TEST_P(DialKeys, DialOnlyANumberOfThreeCharactersOrMore) {
  const DialCase c = GetParam();
  addContact({"Smith", "John", c.phone1, c.phone2});
  io->key(c.key).then([c] {
    EXPECT_EQ(AgendaTest::at(24, 2, 3) != "Ins", c.dials);
    if (c.dials) {
      EXPECT_EQ(DIAL_NAME.trimmed(), c.name);
    }
  });
  runTable();
}

INSTANTIATE_TEST_SUITE_P(
    Table, DialKeys,
    ::testing::Values(DialCase{Key::F4, 0, 3125550123, false}, DialCase{Key::F4, 3125550123, 0, true, "Smith, John"},
                      DialCase{Key::F6, 3125550123, 0, false}, DialCase{Key::F6, 0, 3125550123, true, "John Smith"},
                      DialCase{Key::F4, 12, 0, false}, DialCase{Key::F4, 123, 0, true, "Smith, John"}));

TEST_F(Table, AnEmptyFileOpensTheAddFormAndLeavingItLeavesTheProgram) {
  io->then([&] {
    EXPECT_EQ(at(9, 6, 8), "First  :");  // the form, at once
  });
  io->key(Key::F10);
  runTable();
  EXPECT_EQ(chainedTo, "KVT_MNU");
  EXPECT_EQ(AGENDA_DAT.records(), 0);
}

TEST_F(Table, F10AndEscLeaveThroughLoadingMainMenu) {
  for (Key k : {Key::F10, Key::Esc}) {
    addContact({"Smith", "John"});
    chainedTo.clear();
    io->key(k);
    runTable();
    EXPECT_EQ(chainedTo, "KVT_MNU");
    EXPECT_EQ(rowAtChain.substr(30, 21), "Loading MAIN MENU ...");
  }
}

TEST_F(Table, DelShowsTheContactAndDeletesOnEnter) {
  addContact({"Adams", "Zoe"});
  addContact({"Brown", "Al"});
  io->key(Key::Down).key(Key::Del).then([&] {
    EXPECT_EQ(formTitle(), "Press Enter to Delete");
    EXPECT_EQ(trimmed(at(9, 35, 18)), "Brown");
  });
  io->key(Key::Enter).then([&] { EXPECT_EQ(listed().front(), "Adams Zoe"); });
  runTable();
  EXPECT_EQ(AGENDA_DAT.records(), 1);
}

// A contact the store cannot decode (a first name longer than its field,
// written behind the store's back) in the middle of the file: it is told once on
// row 24 and left out; every other contact is listed in order, the key that
// follows the notice acts on the list, and paging and the locator work past it.
TEST_F(Table, ADamagedContactIsToldAndTheOthersAreAllListed) {
  addNumbered(20);
  AGENDA_DAT.close();
  ASSERT_EQ(testing::runCommand("sqlite3 AGENDA.DAT \"UPDATE rec SET FIRST='ABCDEFGHIJKLMNOP' WHERE rowid=5\""), 0);
  ASSERT_TRUE(AGENDA_DAT.open());
  io->then([&] {
    const std::string row24 = at(24, 1, 80);
    EXPECT_NE(row24.find("AGENDA.DAT"), std::string::npos) << row24;
    EXPECT_NE(row24.find("record 5"), std::string::npos) << row24;
    EXPECT_NE(row24.find("FIRST"), std::string::npos) << row24;
    EXPECT_EQ(listed(), (Names{"Name01 A", "Name02 A", "Name03 A", "Name04 A", "Name06 A", "Name07 A", "Name08 A",
                               "Name09 A", "Name10 A", "Name11 A", "Name12 A"}));
  });
  // 19 contacts: the last full page starts at the ninth.
  io->key(Key::PgDn).then([&] {
    EXPECT_EQ(trimmed(at(24, 1, 80)),
              " Ins Add Enter Select Del Delete  F4 Dial 1 F6 Dial 2  F7 Lbls F8 Envls F9 Ltrs");
    EXPECT_EQ(listed(), (Names{"Name10 A", "Name11 A", "Name12 A", "Name13 A", "Name14 A", "Name15 A", "Name16 A",
                               "Name17 A", "Name18 A", "Name19 A", "Name20 A"}));
  });
  io->key(Key::CtrlPgUp).type("Name05").then([&] { EXPECT_EQ(trimmed(at(8 + barLine(), 11, 29)), "Name06 A"); });
  io->key(Key::Backspace).key(Key::Backspace).type("17").then([&] {
    EXPECT_EQ(trimmed(at(8 + barLine(), 11, 29)), "Name17 A");
  });
  runTable();
}

// F4 and F6 empty the locator like every key on the list but a printable key
// and Backspace: a name typed after them is looked up from its first letter.
TEST_F(Table, TheDialKeysEmptyTheLocator) {
  addNumbered(20);  // no telephone numbers: the dial keys dial nothing
  struct Case {
    Key dialKey;
    const char* then;
  };
  for (const Case c : {Case{Key::F4, "Name03"}, Case{Key::F6, "Name07"}}) {
    io->type("Name1").key(c.dialKey).then([] { EXPECT_EQ(AgendaTest::at(3, 16, 16), std::string(16, ' ')); });
    io->type(c.then).then([c] {
      EXPECT_EQ(AgendaTest::at(3, 16, 16), std::string(c.then) + std::string(10, ' '));
      EXPECT_EQ(AgendaTest::trimmed(AgendaTest::at(8 + AgendaTest::barLine(), 11, 29)), std::string(c.then) + " A");
    });
    io->key(Key::Up);  // empties the locator before the next case
  }
  runTable();
}

}  // namespace
}  // namespace kvt::agd
