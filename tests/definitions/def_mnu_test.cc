// The definitions program's start-up and its menu DEF_MNU: the files created,
// the nine boxed items, the hot letters, the descriptions, Esc and F2 that
// leave nothing, and the bar back on the item chosen.
#include <sys/stat.h>

#include <string>

#include "definitions_fixture.h"
#include "runtime/screen/window.h"
#include "shared/look.h"

namespace kvt::def {
namespace {

using DefinitionsMenu = DefinitionsTest;

const Attr kItem{Color::Black, Color::LightGrey};
const Attr kChosen{Color::Yellow, Color::Black};

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

struct Item {
  int row, col;
  const char* text;
};
const Item kItems[] = {{6, 11, " Procedures "},  {6, 35, " Diagnosis  "},  {6, 59, " Medication "},
                       {12, 59, "   Habits   "}, {12, 11, " Gen allergy"}, {12, 35, " med Allergy"},
                       {18, 11, "  phYsical  "}, {18, 35, " Superbill  "}, {18, 59, "    eXit    "}};

TEST_F(DefinitionsMenu, TheStartUpCreatesTheDataFilesButNoLetterhead) {
  for (const char* name : {"PROCED.DAT", "DIAGNOS.DAT", "MEDICAT.DAT", "DEFINES.DAT", "SBILL.DAT", "PRINT.SET"})
    EXPECT_TRUE(exists(dir.file(name))) << name;
  EXPECT_FALSE(exists(dir.file("LOGO.SET")));
  for (RecordFile* f : {&PROCED_DAT, &DIAGNOS_DAT, &MEDICAT_DAT, &DEFINES_DAT, &SBILL_DAT}) EXPECT_EQ(f->records(), 0);
}

TEST_F(DefinitionsMenu, TheMenuScreenHasItsNineBoxedItemsInPlace) {
  io->then([&] {
    EXPECT_EQ(at(1, 31, 21), "D E F I N I T I O N S");
    EXPECT_EQ(screen().at(1, 28).glyph, glyph::TriangleRight);
    EXPECT_EQ(screen().at(1, 54).glyph, glyph::TriangleLeft);
    EXPECT_EQ(screen().at(1, 27).glyph, glyph::LightShade);
    EXPECT_EQ(screen().at(2, 1).glyph, glyph::DTL);
    EXPECT_EQ(screen().at(23, 80).glyph, glyph::DBR);
    for (const Item& item : kItems) {
      EXPECT_EQ(at(item.row, item.col, 12), item.text);
      EXPECT_EQ(screen().at(item.row - 1, item.col - 1).glyph, glyph::STL) << item.text;
      EXPECT_EQ(screen().at(item.row - 1, item.col + 13).glyph, glyph::LowerHalf) << item.text;  // the shadow
      EXPECT_EQ(screen().at(item.row + 1, item.col + 13).glyph, glyph::FullBlock) << item.text;
      EXPECT_EQ(screen().at(item.row + 2, item.col).glyph, glyph::UpperHalf) << item.text;
    }
    // Item 1 is highlighted, the others are not.
    EXPECT_EQ(screen().at(6, 11).attr, kChosen);
    EXPECT_EQ(screen().at(6, 35).attr, kItem);
    EXPECT_EQ(screen().at(24, 1).attr, attrs::Message);
    EXPECT_EQ(screen().at(25, 1).attr, attrs::Status);
  });
  runUntilKeysEnd(DEF_MNU);
}

TEST_F(DefinitionsMenu, TheArrowsGoInMenuOrderAndTwoItemsShowTheirDescription) {
  io->keys({Key::Down, Key::Down, Key::Down}).then([&] {
    EXPECT_EQ(screen().at(12, 59).attr, kChosen);  // item 4, at the right end of the middle row
    EXPECT_EQ(at(24, 2, 20), std::string(20, ' '));
  });
  io->key(Key::Down).then([&] { EXPECT_EQ(screen().at(12, 11).attr, kChosen); });
  io->keys({Key::Down, Key::Down}).then([&] { EXPECT_EQ(at(24, 2, 26), "Physical Exam. definitions"); });
  io->key(Key::Down).then(
      [&] { EXPECT_EQ(at(24, 2, 69), "Define Superbill`s contents; standard office Diagnosis and Procedures"); });
  runUntilKeysEnd(DEF_MNU);
}

TEST_F(DefinitionsMenu, HotLettersOpenTheirScreensAndTheBarComesBackOnTheItem) {
  addProcedure("OFFICE", "99213");
  addDiagnosis("Asthma", "J45.909");
  addMedication(1, "Aspirin");
  addLine("D", "Asthma", "J45.909");
  for (const char* type : {"B", "G", "M"}) addDefinition(type, "X", "");
  const struct {
    char hot;
    int row, col;  // the item's place
    int checkRow, checkCol;
    const char* shown;  // a text of the screen the item opens
    const char* type;   // SELECTED_TYPE afterwards ("" when not a definition list)
  } cases[] = {
      {'p', 6, 11, 7, 11, "Procedure:", ""},     {'D', 6, 35, 7, 5, " Diagnosis:", ""},
      {'m', 6, 59, 7, 10, "Medication:", ""},    {'H', 12, 59, 7, 21, "Habits      ", "B"},
      {'g', 12, 11, 7, 21, "Gen Allergy ", "G"}, {'A', 12, 35, 7, 21, "Med Allergy ", "M"},
      {'s', 18, 35, 5, 24, "Description", ""},
  };
  for (const auto& c : cases) {
    io->type(std::string(1, c.hot)).then([&] {
      EXPECT_EQ(at(c.checkRow, c.checkCol, int(std::string(c.shown).size())), c.shown) << c.hot << "\n" << dump();
    });
    io->key(Key::F10).then([&] {
      EXPECT_EQ(screen().at(c.row, c.col).attr, kChosen) << c.hot;
      if (c.type[0]) {
        EXPECT_EQ(SELECTED_TYPE.str(), c.type);
      }
    });
  }
  // Y opens the physical-exam menu.
  io->type("y").then([&] { EXPECT_EQ(at(18, 11, 12), " Chest .... "); });
  io->key(Key::Esc).then([&] { EXPECT_EQ(screen().at(18, 11).attr, kChosen); });
  runUntilKeysEnd(DEF_MNU);
  EXPECT_EQ(io->pending(), 0u);
}

TEST_F(DefinitionsMenu, TheDefinitionListAndTheMedicationFormLeaveWhatIsUnderThemVisible) {
  addDefinition("B", "SMOKE", "Smokes");
  addMedication(1, "Aspirin");
  // The habits list draws its box only: the menu's items beside it stay.
  io->type("h").then([&] {
    EXPECT_EQ(at(7, 21, 6), "Habits");
    EXPECT_EQ(at(6, 11, 8), " Procedu");
    EXPECT_EQ(at(12, 11, 7), " Gen al");
    EXPECT_EQ(at(22, 1, 1), "\xBA");  // the menu's frame
  });
  io->key(Key::F10);
  // The medication form draws its box and row 24 only: the list's sides stay.
  io->type("m").key(Key::Enter).then([&] {
    EXPECT_EQ(at(12, 15, 11), "Medication:");
    EXPECT_EQ(screen().at(12, 8).glyph, glyph::SV);
    EXPECT_EQ(screen().at(12, 74).glyph, glyph::SV);
  });
  io->keys({Key::F10, Key::F10});
  runUntilKeysEnd(DEF_MNU);
  EXPECT_EQ(io->pending(), 0u);
}

// Every list's key row shows its scroll keys as a down arrow, a blank and an up
// arrow (one key name, black on light grey) at the list's column.
TEST_F(DefinitionsMenu, EveryListShowsItsScrollKeysAsDownArrowBlankUpArrow) {
  addProcedure("OFFICE", "99213");
  addDiagnosis("Asthma", "J45.909");
  addMedication(1, "Aspirin");
  addDefinition("B", "SMOKE", "");
  addLine("D", "Asthma", "J45.909");
  const struct {
    const char* name;
    void (*list)();
    int col;  // screen column of the down arrow on row 24
  } cases[] = {{"PROC_TBL", PROC_TBL, 6}, {"BPRO_TBL", BPRO_TBL, 6},   {"DIA_TBL", DIA_TBL, 6},
               {"BDIA_TBL", BDIA_TBL, 5}, {"DIA_SEL", DIA_SEL, 10},    {"MED_TBL", MED_TBL, 6},
               {"DEF_TBL", DEF_TBL, 6},   {"SUPERBILL", SUPERBILL, 47}};
  for (const auto& c : cases) {
    SELECTED_TYPE = "B";
    requestCode = kRequestDone;
    io->then([&] {
      EXPECT_EQ(screen().at(24, c.col).glyph, glyph::ArrowDown) << c.name << "\n" << dump();
      EXPECT_EQ(screen().at(24, c.col + 1).glyph, glyph::Blank) << c.name;
      EXPECT_EQ(screen().at(24, c.col + 2).glyph, glyph::ArrowUp) << c.name;
      for (int i = 0; i < 3; ++i) EXPECT_EQ(screen().at(24, c.col + i).attr, attrs::KeyName) << c.name << i;
    });
    io->key(Key::F10);
    c.list();
    EXPECT_EQ(io->pending(), 0u) << c.name;
  }
}

TEST_F(DefinitionsMenu, EscAndF2LeaveNothingAndDoNothing) {
  io->key(Key::Right).keys({Key::Esc, Key::F2, Key::Esc}).then([&] {
    EXPECT_EQ(at(1, 31, 21), "D E F I N I T I O N S");
    EXPECT_EQ(screen().at(6, 35).attr, kChosen);  // the bar where it was
    EXPECT_EQ(at(9, 6, 9), std::string(9, ' '));  // nothing opened
  });
  runUntilKeysEnd(DEF_MNU);
  EXPECT_EQ(io->pending(), 0u);
}

TEST_F(DefinitionsMenu, EveryListOfAnEmptyOfficeOpensItsAddFormAndLeavingItReturnsToTheMenu) {
  const struct {
    char hot;
    int row, col;
    const char* label;
    int labelRow, labelCol;
  } cases[] = {{'P', 6, 11, "Procedure  ", 8, 9},
               {'D', 6, 35, "Diagnosis  :", 12, 15},
               {'M', 6, 59, "Medication:", 12, 15},
               {'H', 12, 59, "Code       :", 14, 20},
               {'S', 18, 35, "Type  :", 12, 26}};
  int menuDepth = 0;
  io->then([&] { menuDepth = Window::depth(); });
  for (const auto& c : cases) {
    io->type(std::string(1, c.hot)).then([&] {
      EXPECT_EQ(at(c.labelRow, c.labelCol, int(std::string(c.label).size())), c.label) << c.hot << "\n" << dump();
    });
    io->key(Key::F10).then([&] {
      EXPECT_EQ(screen().at(c.row, c.col).attr, kChosen) << c.hot;
      EXPECT_EQ(Window::depth(), menuDepth) << c.hot;  // the list and its form are gone
    });
  }
  runUntilKeysEnd(DEF_MNU);
  EXPECT_EQ(io->pending(), 0u);
  for (RecordFile* f : {&PROCED_DAT, &DIAGNOS_DAT, &MEDICAT_DAT, &DEFINES_DAT, &SBILL_DAT}) EXPECT_EQ(f->records(), 0);
}

}  // namespace
}  // namespace kvt::def
