// The procedures: the list PROC_TBL (also the superbill form's lookup BPRO_TBL)
// and the form PROC_UPD with its type-of-service choice in two columns.
#include <string>
#include <vector>

#include "definitions_fixture.h"

namespace kvt::def {
namespace {

using Procedures = DefinitionsTest;

// Screen places: the list's window stands at row 6, column 2; the form's at row
// 5, column 2.
constexpr int kListRow = 11, kListCol = 11;
constexpr int kTitleRow = 6, kTitleCol = 27;
constexpr int kPauseRow = 24;
constexpr Attr kBar{Color::LightGrey, Color::Black}, kRowBase{Color::Black, Color::Brown};

std::string title() { return screen().glyphsAt(kTitleRow, kTitleCol, 30); }
// A procedure's first list row: short name, code, the description's first half.
std::string listRow(const std::string& shortName, const std::string& code, const std::string& description = "") {
  std::string s = shortName;
  s.resize(11, ' ');
  s += code;
  s.resize(19, ' ');
  s += description;
  s.resize(59, ' ');
  return s;
}

TEST_F(Procedures, AProcedureAddedOnAnEmptyFileIsStoredAndListed) {
  io->then([&] {
    EXPECT_EQ(at(8, 9, 11), "Procedure  ");
    EXPECT_EQ(at(8, 21, 1), ":");
    EXPECT_EQ(at(9, 9, 11), "Code       ");
    EXPECT_EQ(at(10, 9, 11), "Description");
    EXPECT_EQ(at(13, 26, 15), "1-Surgery      ");
    EXPECT_EQ(at(13, 43, 29), "2-Assistance at Surgery      ");
    EXPECT_EQ(at(16, 43, 29), "0-Medical Diagnostic Testing ");
    EXPECT_EQ(at(18, 33, 8), "Charge: ");
    EXPECT_EQ(at(kPauseRow, 30, 23), "Press Enter to continue");
  });
  io->type("OFFICE").then([&] { EXPECT_EQ(title(), centred("Procedure will be Added")); });
  io->key(Key::Enter).type("99213").key(Key::Enter);
  io->type("Office visit, established").key(Key::Tab);
  // Nothing chosen yet: Home goes to the first item, Down a row in the
  // two-column choice: "4-Anesthesia".
  io->then([&] { EXPECT_EQ(screen().at(13, 26).attr, (Attr{Color::Cyan, Color::Black})); });
  io->keys({Key::Home, Key::Down}).then([&] { EXPECT_EQ(screen().at(14, 26).attr, attrs::Highlight); });
  io->key(Key::Enter);
  io->type("1250").key(Key::Enter).then([&] { EXPECT_EQ(at(18, 41, 7), " $1,250") << dump(); });
  io->key(Key::Enter).then([&] {
    EXPECT_EQ(at(kListRow, kListCol, 59), listRow("OFFICE", "99213", "Office visit, established")) << dump();
    // The bar (light grey on black, as in the diagnosis lists) covers both rows.
    EXPECT_EQ(screen().at(kListRow, 10).attr, kBar);
    EXPECT_EQ(screen().at(kListRow + 1, 10).attr, kBar);
    EXPECT_EQ(screen().at(kListRow + 2, 10).attr, kRowBase);
  });
  io->key(Key::F10);
  PROC_TBL();
  EXPECT_EQ(io->pending(), 0u);
  ASSERT_TRUE(procedureOnFile("99213"));
  EXPECT_EQ(PRO.SHORT.trimmed(), "OFFICE");
  EXPECT_EQ(PRO.TYPE.str(), "4");
  EXPECT_EQ(PRO.MED_CHRG.raw(), 1250);
  EXPECT_EQ(PRO.DESCRIPTION.trimmed(), "Office visit, established");
}

TEST_F(Procedures, TheTypeOfServiceChoiceMovesByRowsAndColumns) {
  const struct {
    std::vector<Key> keys;
    const char* digit;
  } cases[] = {
      {{}, " "},  // left unchosen: the type stays blank
      {{Key::Home}, "1"},
      {{Key::Right}, "1"},  // the first move from no item goes to the first
      {{Key::Home, Key::Right}, "2"},
      {{Key::Home, Key::Down}, "4"},
      {{Key::Home, Key::Down, Key::Down, Key::Right}, "8"},
      {{Key::Home, Key::Down, Key::Down, Key::Down, Key::Right}, "0"},
      {{Key::Home, Key::Up}, "9"},  // up from the first row wraps to the last
      {{Key::Home, Key::Left}, "0"},
      {{Key::End}, "0"},
      {{Key::End, Key::Up, Key::Up}, "5"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string code = "P" + std::to_string(++n);
    requestCode = kRequestAdd;
    PROCED_DAT.clear();
    io->type("X").key(Key::Enter).type(code).key(Key::Enter).key(Key::Tab);
    for (Key k : c.keys) io->key(k);
    io->key(Key::Enter).key(Key::Enter).key(Key::Enter);
    PROC_UPD();
    EXPECT_EQ(requestCode, kRequestDone) << code;
    ASSERT_TRUE(procedureOnFile(code));
    EXPECT_EQ(PRO.TYPE.str(), c.digit) << code;
  }
}

TEST_F(Procedures, ABlankCodeBeepsAndKeepsTheCursorOnIt) {
  requestCode = kRequestAdd;
  PROCED_DAT.clear();
  io->type("NOCODE").key(Key::Enter).key(Key::Enter).then([&] {
    EXPECT_EQ(io->beeps(), 1);
    EXPECT_EQ(title(), centred("Procedure will be Added"));  // no message
  });
  io->type("A1").key(Key::F2);
  PROC_UPD();
  EXPECT_EQ(requestCode, kRequestDone);
  EXPECT_TRUE(procedureOnFile("A1"));
}

// A charge of six digits is refused by its picture however the field is left
// (Enter, F2, Up): a beep, the form stays open with the cursor on the charge,
// and nothing is written; corrected in place, F2 saves it.
TEST_F(Procedures, ARefusedChargeKeepsTheFormOpenOnTheCharge) {
  const struct {
    Short request;
    Key leave;
  } cases[] = {{kRequestChange, Key::F2},
               {kRequestChange, Key::Up},
               {kRequestChange, Key::Enter},
               {kRequestAdd, Key::F2},
               {kRequestAdd, Key::Up}};
  auto cursorAt = [](int row, int col) {
    return screen().cursorVisible() && screen().cursorRow() == row && screen().cursorCol() == col;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.request) + " " + std::to_string(int(c.leave)));
    PROCED_DAT.clear();
    RecPtr stored = 0;
    if (c.request == kRequestChange) {
      stored = addProcedure("OFFICE", "99213", 65);
    } else {
      PRO.SHORT = "OFFICE";
      PRO.PROC = "99213";
    }
    requestCode = c.request;
    const Short request = c.request;
    // Short name, code, the description (Tab), the type of service: the charge.
    io->keys({Key::Enter, Key::Enter, Key::Tab, Key::Enter}).then([&] { EXPECT_TRUE(cursorAt(18, 41)); });
    int beeps = 0;
    io->type("123456").then([&] { beeps = io->beeps(); });
    io->key(c.leave).then([&, request, stored] {
      EXPECT_EQ(io->beeps(), beeps + 1);
      EXPECT_EQ(at(18, 41, 7), "123456 ");
      EXPECT_TRUE(cursorAt(18, 47));
      EXPECT_EQ(at(kPauseRow, 30, 23), "Press Enter to continue");  // the form is open
      EXPECT_EQ(requestCode, request);
      EXPECT_EQ(PROCED_DAT.records(), request == kRequestChange ? 1 : 0);
      if (request == kRequestChange) {
        Procedure onFile;
        RecordFile file{onFile};
        EXPECT_TRUE(file.open());
        EXPECT_TRUE(file.getByPointer(stored));
        EXPECT_EQ(onFile.MED_CHRG.raw(), 65);
      }
    });
    io->key(Key::Backspace).key(Key::F2);
    PROC_UPD();
    EXPECT_EQ(io->pending(), 0u);
    EXPECT_EQ(requestCode, kRequestDone);
    ASSERT_TRUE(procedureOnFile("99213"));
    EXPECT_EQ(PRO.MED_CHRG.raw(), 12345);
    ASSERT_TRUE(PROCED_DAT.del());
  }
}

TEST_F(Procedures, EachUniqueKeyIsChecked) {
  const struct {
    const char *shortName, *code;
    bool duplicate;
  } cases[] = {
      {"OTHER", "99213", true},    // the code
      {"OFFICE", "99213", true},   // both keys
      {"OFFICE", "99214", false},  // a short name may repeat with another code
      {"office", "99213", true},   // the code key compares as bytes: same code
      {"OFFICE", "9921", false},
  };
  addProcedure("OFFICE", "99213");
  for (const auto& c : cases) {
    requestCode = kRequestAdd;
    PROCED_DAT.clear();
    messageLine = "";
    const int beeps = io->beeps();
    io->type(c.shortName).key(Key::Enter).type(c.code).key(Key::Enter).then([&] {
      EXPECT_EQ(title() == centred("CREATES DUPLICATE KEY"), c.duplicate) << c.shortName << " " << c.code;
      EXPECT_EQ(io->beeps() - beeps, c.duplicate ? 1 : 0);
    });
    io->key(Key::F10);
    PROC_UPD();
    // Nothing written: the next case starts from the one procedure again.
    EXPECT_EQ(PROCED_DAT.records(), 1);
  }
}

TEST_F(Procedures, AChangeAndADeleteFromTheList) {
  addProcedure("XRAY", "71020", 80, "5");
  addProcedure("OFFICE", "99213", 65, "6");
  // Change the highlighted (first by short name) procedure's charge.
  io->key(Key::Enter).then([&] { EXPECT_EQ(at(8, 23, 10), padded("OFFICE", 10)); });
  io->keys({Key::Enter, Key::Enter, Key::Tab, Key::Enter}).type("70").key(Key::Enter).key(Key::Enter);
  // Delete the second.
  io->key(Key::Down).key(Key::Del).then([&] { EXPECT_EQ(at(8, 23, 10), padded("XRAY", 10)); });
  io->key(Key::Esc).then([&] { EXPECT_EQ(io->beeps(), 0); });
  io->key(Key::Del).then([&] { EXPECT_EQ(at(6, 27, 30), centred("Press Enter to Delete")); });
  io->key(Key::Enter);
  io->key(Key::F10);
  PROC_TBL();
  EXPECT_EQ(io->pending(), 0u);
  ASSERT_TRUE(procedureOnFile("99213"));
  EXPECT_EQ(PRO.MED_CHRG.raw(), 70);
  EXPECT_EQ(PRO.TYPE.str(), "6");  // the choice kept the stored digit
  EXPECT_FALSE(procedureOnFile("71020"));
}

TEST_F(Procedures, AnotherStationsChangeIsShownAndAnotherStationsDeleteAddsTheRecordBack) {
  addProcedure("OFFICE", "99213", 65);
  Procedure theirs;
  RecordFile other(theirs);
  ASSERT_TRUE(other.open());
  // Changed meanwhile: the other station's record is shown, nothing written.
  io->key(Key::Enter).then([&] {
    theirs.PROC = "99213";
    ASSERT_TRUE(other.get(PRO_PROC_KEY));
    theirs.MED_CHRG = Decimal<7, 0>::fromRaw(90);
    ASSERT_TRUE(other.put());
  });
  io->type("NEW").key(Key::F2).then([&] {
    EXPECT_EQ(title(), centred("CHANGED BY ANOTHER STATION"));
    EXPECT_EQ(at(8, 23, 10), padded("OFFICE", 10));
    EXPECT_EQ(at(18, 41, 7), "    $90");
  });
  io->key(Key::F10);
  // Deleted meanwhile: the change adds it again with the form's values.
  io->key(Key::Enter).then([&] {
    theirs.PROC = "99213";
    ASSERT_TRUE(other.get(PRO_PROC_KEY));
    ASSERT_TRUE(other.del());
  });
  io->type("VISIT").key(Key::F2);
  io->key(Key::F10);
  PROC_TBL();
  ASSERT_TRUE(procedureOnFile("99213"));
  EXPECT_EQ(PRO.SHORT.trimmed(), "VISIT");
  EXPECT_EQ(PRO.MED_CHRG.raw(), 90);
  EXPECT_EQ(PROCED_DAT.records(), 1);
  other.close();
}

TEST_F(Procedures, AnEmptyFileWhoseAddFormIsLeftReturnsAtOnce) {
  for (Key leave : {Key::F10, Key::Esc}) {
    io->type("X").key(Key::Enter).type("A1").key(leave);
    PROC_TBL();
    EXPECT_EQ(io->pending(), 0u);
    EXPECT_EQ(PROCED_DAT.records(), 0);
    EXPECT_EQ(at(8, 9, 11), std::string(11, ' '));  // the windows are gone
  }
}

TEST_F(Procedures, AsTheSuperbillsLookupEnterPicksAndF10LeavesWithoutAPick) {
  addProcedure("ALPHA", "10000");
  addProcedure("INJECT", "90782");
  addProcedure("XRAY", "71020");
  const struct {
    Key key;
    Short request;
    const char* picked;
  } cases[] = {{Key::Enter, kRequestDone, "90782"}, {Key::F2, kRequestDone, "90782"}, {Key::F10, kRequestLookup, ""}};
  for (const auto& c : cases) {
    requestCode = kRequestLookup;
    PROCED_DAT.clear();
    PRO.SHORT = "INJ";  // the list opens at the nearest short name
    io->then([&] { EXPECT_EQ(screen().at(kListRow + 2, 10).attr, kBar) << dump(); });
    io->key(c.key);
    BPRO_TBL();
    EXPECT_EQ(requestCode, c.request);
    if (c.request == kRequestDone) {
      EXPECT_EQ(PRO.PROC.trimmed(), c.picked);
    }
  }
}

}  // namespace
}  // namespace kvt::def
