// The general definitions: DEF_TBL, a memory table of one type (SELECTED_TYPE)
// by code, the form DEF_UPD that stamps the type, and the physical-exam menu.
#include <string>

#include "definitions_fixture.h"

namespace kvt::def {
namespace {

using GeneralDefinitions = DefinitionsTest;

// Screen places: the list's window at row 6, column 2; the form's at row 11.
constexpr int kListRow = 11, kListCol = 21;
constexpr int kTitleRow = 12, kTitleCol = 26, kCodeRow = 14, kFieldCol = 33;

// The 30 columns match the width centred() pads to, so a comparison covers the whole title, blanks
// on both sides included.
std::string title() { return screen().glyphsAt(kTitleRow, kTitleCol, 30); }
// The code fills 10 columns and the description the other 30: "TEA" with "Drinks alcohol" gives 3
// letters, 7 blanks, 14 letters and 16 blanks. Either part is cut if it is longer.
std::string listRow(const std::string& code, const std::string& description) {
  std::string s = code;
  s.resize(10, ' ');
  s += description;
  s.resize(40, ' ');
  return s;
}

// Keys and checks are queued first and DEF_TBL() then takes them in order, so a check queued
// before a key sees the screen as it stands when that key is about to be read. A pending count of
// 0 afterwards shows that the screen did not return early.
TEST_F(GeneralDefinitions, TheListShowsTheSelectedTypeByCodeUnderItsTitle) {
  // Added out of order, and in several types.
  addDefinition("B", "SMOKE", "Smokes cigarettes");
  addDefinition("C", "CLEAR", "Clear to auscultation");
  addDefinition("B", "ALCOHOL", "Drinks alcohol");
  addDefinition("G", "SMOKE", "Smoke allergy");
  addDefinition("B", "COFFEE", "Drinks coffee");
  const struct {
    const char *type, *title;
  } titles[] = {{"C", "Chest"},       {"H", "Heart"},       {"A", "Abdomen"},     {"U", "Uro/Gyn"},
                {"E", "Extremities"}, {"G", "Gen Allergy"}, {"M", "Med Allergy"}, {"B", "Habits"}};
  // Only C, G and B have records here. The other five types open the add form at once, yet the
  // list's title must still stand on row 7.
  for (const auto& t : titles) {
    SELECTED_TYPE = t.type;
    io->then([&] { EXPECT_EQ(at(7, 21, 12), padded(t.title, 12)) << t.type; });
    // F10 leaves the list (an empty type's add form, and with it the list).
    io->key(Key::F10);
    DEF_TBL();
    EXPECT_EQ(io->pending(), 0u) << t.type;
  }
  SELECTED_TYPE = "B";
  io->then([&] {
    EXPECT_EQ(at(kListRow, kListCol, 40), listRow("ALCOHOL", "Drinks alcohol")) << dump();
    EXPECT_EQ(at(kListRow + 1, kListCol, 40), listRow("COFFEE", "Drinks coffee"));
    EXPECT_EQ(at(kListRow + 2, kListCol, 40), listRow("SMOKE", "Smokes cigarettes"));
    // A blank fourth row shows that CLEAR of type C and the second SMOKE, of type G, are kept out.
    EXPECT_EQ(at(kListRow + 3, kListCol, 40), std::string(40, ' '));
    // The bar begins one column left of the text, hence column 20 and not kListCol.
    EXPECT_EQ(screen().at(kListRow, 20).attr, attrs::Highlight);
  });
  io->key(Key::F10);
  DEF_TBL();
}

TEST_F(GeneralDefinitions, TheLocatorFindsTheFirstCodeNotBelowTheTypedText) {
  for (const char* code : {"ALCOHOL", "COFFEE", "DRUGS", "SMOKE"}) addDefinition("B", code, "");
  // Of another type but lowest by code: if it were listed, every line number expected below would
  // be one too small.
  addDefinition("C", "AAA", "");
  SELECTED_TYPE = "B";
  const struct {
    const char* typed;
    int line;
  } cases[] = {{"C", 2}, {"D", 3}, {"DRUGS", 3}, {"E", 4}, {"Z", 4}, {"A", 1}};
  for (const auto& c : cases) {
    io->type(c.typed).then([&] {
      EXPECT_EQ(screen().at(kListRow + c.line - 1, 20).attr, attrs::Highlight) << c.typed << "\n" << dump();
    });
    io->key(Key::CtrlPgUp);
  }
  io->key(Key::F10);
  DEF_TBL();
}

TEST_F(GeneralDefinitions, AddChangeAndDeleteKeepTheListAndTheType) {
  addDefinition("B", "COFFEE", "Drinks coffee");
  SELECTED_TYPE = "B";
  // The buffer holds another type: the form gives the list's.
  io->then([&] { DEF.TYPE = "Z"; });
  io->key(Key::Ins).then([&] { EXPECT_EQ(at(kCodeRow, 20, 12), "Code       :"); });
  // An Enter leaves each of the two fields and the third completes the form, after which the list
  // is back with the bar on the new entry.
  io->type("ALCOHOL").key(Key::Enter).type("Drinks alcohol").key(Key::Enter).key(Key::Enter);
  io->then([&] {
    EXPECT_EQ(at(kListRow, kListCol, 40), listRow("ALCOHOL", "Drinks alcohol")) << dump();
    EXPECT_EQ(screen().at(kListRow, 20).attr, attrs::Highlight);
  });
  // Changing the code moves the entry to its new place.
  io->key(Key::Enter).type("TEA").key(Key::F2).then([&] {
    EXPECT_EQ(at(kListRow, kListCol, 40), listRow("COFFEE", "Drinks coffee"));
    EXPECT_EQ(at(kListRow + 1, kListCol, 40), listRow("TEA", "Drinks alcohol"));
    EXPECT_EQ(screen().at(kListRow + 1, 20).attr, attrs::Highlight);
  });
  // Up moves the bar from TEA to COFFEE; Del needs the Enter after it to confirm.
  io->key(Key::Up).key(Key::Del).key(Key::Enter).then([&] {
    EXPECT_EQ(at(kListRow, kListCol, 40), listRow("TEA", "Drinks alcohol"));
  });
  io->key(Key::F10);
  DEF_TBL();
  EXPECT_EQ(io->pending(), 0u);
  ASSERT_EQ(DEFINES_DAT.records(), 1);
  DEFINES_DAT.clear();
  // The key is type and code together, so this read succeeds only if the form replaced the "Z" put
  // in the buffer with the list's type.
  DEF.TYPE = "B";
  DEF.CODE = "TEA";
  ASSERT_TRUE(DEFINES_DAT.get(DEF_CODE_KEY));
  EXPECT_EQ(DEF.DESCRIPTION.trimmed(), "Drinks alcohol");
}

TEST_F(GeneralDefinitions, ACodeIsRequiredAndUniqueWithinItsTypeOnly) {
  addDefinition("B", "SMOKE", "Smokes");
  const struct {
    const char *type, *code;
    bool refused, duplicate;
  } cases[] = {
      {"B", "SMOKE", true, true},
      {"G", "SMOKE", false, false},
      {"B", "smoke", false, false},
      {"B", "", true, false},
  };
  // The cases share one file and the accepted ones stay in it, so records and beeps are compared
  // with their counts at the start of each pass.
  for (const auto& c : cases) {
    SELECTED_TYPE = c.type;
    // DEF_UPD() is called without the list, so the test itself sets the request and empties the
    // buffer and the message left by the case before.
    requestCode = kRequestAdd;
    DEFINES_DAT.clear();
    messageLine = "";
    const int beeps = io->beeps();
    const std::int64_t before = DEFINES_DAT.records();
    // The check runs before F2, so the refusal has to come on leaving the code field. An empty
    // code beeps without the duplicate message.
    io->type(c.code).key(Key::Enter).then([&] {
      EXPECT_EQ(io->beeps() - beeps, c.refused ? 1 : 0) << c.type << c.code;
      EXPECT_EQ(title() == centred("CREATES DUPLICATE KEY"), c.duplicate) << c.type << c.code;
    });
    io->key(Key::F2);
    // A refused code keeps the form open after F2 and F10 is needed to leave it; an accepted one
    // has closed the form already.
    if (c.refused) io->key(Key::F10);
    DEF_UPD();
    EXPECT_EQ(DEFINES_DAT.records(), before + (c.refused ? 0 : 1)) << c.type << c.code;
  }
}

TEST_F(GeneralDefinitions, AnotherStationsChangeIsShownAndItsDeleteAddsTheRecordBack) {
  addDefinition("B", "SMOKE", "Smokes");
  Definition theirs;
  RecordFile other(theirs);
  ASSERT_TRUE(other.open());
  // Reads the record into the second station's own buffer, giving put() and del() a current record
  // to act on.
  auto theirRecord = [&] {
    theirs.TYPE = "B";
    theirs.CODE = "SMOKE";
    EXPECT_TRUE(other.get(DEF_CODE_KEY));
  };
  SELECTED_TYPE = "B";
  // The check after Enter runs with the form already open, so the other station's write falls
  // between the form's read and its save.
  io->key(Key::Enter).then([&] {
    theirRecord();
    theirs.DESCRIPTION = "Theirs";
    ASSERT_TRUE(other.put());
  });
  // The first save is refused: the form shows the other station's description in place of "Mine"
  // and stays open, which is why F10 comes next.
  io->key(Key::Enter).type("Mine").key(Key::F2).then([&] {
    EXPECT_EQ(title(), centred("CHANGED BY ANOTHER STATION"));
    EXPECT_EQ(at(16, kFieldCol, 6), "Theirs");
  });
  io->key(Key::F10).key(Key::Enter).then([&] {
    theirRecord();
    ASSERT_TRUE(other.del());
  });
  // The record is now gone from the file, so this save adds it again and "Mine" is kept.
  io->key(Key::Enter).type("Mine").key(Key::F2).key(Key::F10);
  DEF_TBL();
  DEFINES_DAT.clear();
  DEF.TYPE = "B";
  DEF.CODE = "SMOKE";
  ASSERT_TRUE(DEFINES_DAT.get(DEF_CODE_KEY));
  EXPECT_EQ(DEF.DESCRIPTION.trimmed(), "Mine");
  EXPECT_EQ(DEFINES_DAT.records(), 1);
  other.close();
}

TEST_F(GeneralDefinitions, AnEmptyTypeOpensTheFormAtOnceAndLeavingItLeavesTheList) {
  addDefinition("C", "CLEAR", "Clear");
  SELECTED_TYPE = "H";
  io->then([&] { EXPECT_EQ(at(kCodeRow, 20, 12), "Code       :"); });
  // One F10 drops the typed code and leaves both form and list; the record count below stays at
  // the one of type C.
  io->type("MURMUR").key(Key::F10);
  DEF_TBL();
  EXPECT_EQ(io->pending(), 0u);
  EXPECT_EQ(DEFINES_DAT.records(), 1);
}

TEST_F(GeneralDefinitions, ThePhysicalExamMenuListsEachExaminationType) {
  const struct {
    char hot;
    const char* type;
  } cases[] = {{'C', "C"}, {'h', "H"}, {'A', "A"}, {'U', "U"}, {'e', "E"}};
  // The code is the same for each type, so the description alone tells which type's list was
  // opened.
  for (const auto& c : cases) addDefinition(c.type, "X", std::string("Finding ") + c.type);
  for (const auto& c : cases) {
    io->then([&] { EXPECT_EQ(at(18, 11, 12), " Chest .... "); });
    // The letter opens the list by itself, without Enter. F10 then returns to the menu and Left
    // leaves it.
    io->type(std::string(1, c.hot)).then([&] {
      EXPECT_EQ(SELECTED_TYPE.str(), c.type);
      EXPECT_EQ(at(kListRow, kListCol, 40), listRow("X", std::string("Finding ") + c.type)) << dump();
    });
    io->key(Key::F10);
    io->key(Key::Left);
    PHY_MNU();
    EXPECT_EQ(io->pending(), 0u) << c.type;
  }
  // F10, Esc and the horizontal arrows leave it; Up and Down move the bar.
  for (Key leave : {Key::F10, Key::Esc, Key::Right}) {
    // The bar starts on Chest, row 18, at each call, so two Downs put it on row 20.
    io->keys({Key::Down, Key::Down}).then([&] {
      EXPECT_EQ(screen().at(20, 11).attr, (Attr{Color::White, Color::Black}));
    });
    io->key(leave);
    PHY_MNU();
    EXPECT_EQ(io->pending(), 0u);
  }
}

// A damaged record (a description longer than its field, written behind the
// store's back) is left out of the list and told on row 24 until the next key,
// which the list takes: every other definition is listed, in order.
TEST_F(GeneralDefinitions, ADamagedRecordIsToldAndTheOthersAreListed) {
  addDefinition("B", "ALCOHOL", "Drinks");
  // The damaged record is the middle one by code, so SMOKE appearing shows that the listing goes
  // on past it.
  const RecPtr damaged = addDefinition("B", "COFFEE", "Coffee");
  addDefinition("B", "SMOKE", "Smokes");
  // The program's file is closed while the sqlite3 command writes to it, then opened again. The
  // command names the file without a path, and the record pointer serves as its rowid.
  DEFINES_DAT.close();
  ASSERT_EQ(testing::runCommand("sqlite3 DEFINES.DAT \"UPDATE rec SET DESCRIPTION='" + std::string(40, 'x') +
                                "' WHERE rowid=" + std::to_string(damaged) + "\""),
            0);
  ASSERT_TRUE(DEFINES_DAT.open());
  SELECTED_TYPE = "B";
  io->then([&] {
    const std::string row24 = at(24, 1, 80);
    EXPECT_NE(row24.find("DEFINES.DAT"), std::string::npos) << row24;
    EXPECT_NE(row24.find("record " + std::to_string(damaged)), std::string::npos) << row24;
    EXPECT_EQ(at(kListRow, kListCol, 40), listRow("ALCOHOL", "Drinks")) << dump();
    EXPECT_EQ(at(kListRow + 1, kListCol, 40), listRow("SMOKE", "Smokes")) << dump();
  });
  // PgDn both clears the notice and reaches the list. The blank third row shows that no line is
  // held for the damaged record.
  io->key(Key::PgDn).then([&] {
    EXPECT_EQ(at(24, 1, 80).find("DEFINES.DAT"), std::string::npos) << "the notice goes with the key";
    EXPECT_EQ(at(kListRow + 2, kListCol, 40), std::string(40, ' '));
  });
  io->key(Key::F10);
  DEF_TBL();
  EXPECT_EQ(io->pending(), 0u);
}

// The pop-up's box (screen rows 17 to 23, columns 10 to 23) casts its shadow
// right of it and on row 24 under it, which is also the pop-up's key row.
TEST_F(GeneralDefinitions, ThePhysicalExamMenuBoxHasItsShadowOnTheRowBelowToo) {
  const Attr shade{Color::LightGrey, Color::Black};
  io->then([&] {
    // The shadow is the box moved one row down and one column right: rows 18 to 24 in column 24,
    // and columns 11 to 24 on row 24. The two loops meet at the corner.
    for (int r = 18; r <= 24; ++r) {
      EXPECT_EQ(screen().at(r, 24).glyph, glyph::LightShade) << r;
      EXPECT_EQ(screen().at(r, 24).attr, shade) << r;
    }
    for (int c = 11; c <= 24; ++c) {
      EXPECT_EQ(screen().at(24, c).glyph, glyph::LightShade) << c << "\n" << dump();
      EXPECT_EQ(screen().at(24, c).attr, shade) << c;
    }
    // Columns 10 and 25 lie just outside the shadow on either side and must keep the key row's own
    // colours.
    EXPECT_EQ(screen().at(24, 10).glyph, glyph::Blank);
    EXPECT_EQ(screen().at(24, 10).attr, attrs::Message);
    EXPECT_EQ(screen().at(24, 25).attr, attrs::Message);
  });
  io->key(Key::F10);
  PHY_MNU();
  EXPECT_EQ(io->pending(), 0u);
}

}  // namespace
}  // namespace kvt::def
