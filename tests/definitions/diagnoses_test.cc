// The diagnoses: the list DIA_TBL, the superbill's lookup BDIA_TBL, the
// medication form's selection list DIA_SEL and the form DIA_UPD.
#include <string>

#include "definitions_fixture.h"

namespace kvt::def {
namespace {

using Diagnoses = DefinitionsTest;

// Screen places: the lists' window at row 6 (DIA_SEL's at row 7), column 2;
// the form's at row 9, column 2.
constexpr int kListRow = 11, kSelRow = 12;
constexpr int kTitleRow = 10, kTitleCol = 26;
constexpr int kNameRow = 12, kCodeRow = 13, kFieldCol = 28;

// Reads the same 30 columns that centred() fills, so a match needs the right blanks on both sides
// as well as the text.
std::string title() { return screen().glyphsAt(kTitleRow, kTitleCol, 30); }
// Builds the 69 columns of an entry's first row: the name padded to 21, the code up to 29, then at
// most 40 characters of description. The row starts at screen column 6, so the code stands at
// column 27 and the description at 35.
std::string listRow(const std::string& name, const std::string& code, const std::string& description = "") {
  std::string s = name;
  s.resize(21, ' ');
  s += code;
  s.resize(29, ' ');
  s += description.substr(0, 40);
  s.resize(69, ' ');
  return s;
}

TEST_F(Diagnoses, TheListShowsNameCodeAndBothHalvesOfTheDescription) {
  const std::string description = std::string(40, 'a') + std::string(40, 'b');
  addDiagnosis("Otitis media", "381.10", description);
  // Added second but expected first, because the list runs by name. Each entry takes two rows:
  // Asthma has rows 11 and 12, Otitis media 13 and 14.
  addDiagnosis("Asthma", "493.90");
  // A queued check runs inside DIA_TBL, after the keys queued before it have been taken, so it
  // sees the screen as it is at that moment.
  io->then([&] {
    EXPECT_EQ(at(7, 5, 11), " Diagnosis:");
    EXPECT_EQ(at(9, 6, 9), "Diagnosis");
    EXPECT_EQ(at(kListRow, 6, 69), listRow("Asthma", "493.90")) << dump();
    EXPECT_EQ(at(kListRow + 2, 6, 69), listRow("Otitis media", "381.10", description));
    EXPECT_EQ(at(kListRow + 3, 35, 40), std::string(40, 'b'));
    EXPECT_EQ(screen().at(kListRow + 1, 6).attr, (Attr{Color::LightGrey, Color::Black}));  // the bar's second row
    EXPECT_EQ(at(24, 22, 3), "Ins");
    EXPECT_EQ(at(24, 53, 3), "Del");
  });
  io->key(Key::F10);
  DIA_TBL();
  EXPECT_EQ(io->pending(), 0u);
}

TEST_F(Diagnoses, EachUniqueKeyIsCheckedAndOneBlankCodeIsAllowed) {
  addDiagnosis("Asthma", "493.90");
  const struct {
    const char *name, *code;
    bool duplicate;
  } cases[] = {
      {"Asthma", "493.90", true},            // name and code
      {"Bronchial asthma", "493.90", true},  // the code
      {"Asthma", "493.91", false},           // a name may repeat with another code
      {"Asthma", "", false},                 // the first blank code
      {"Hay fever", "", true},               // the second blank code
  };
  // The cases share one file and build on each other: the fourth stores a blank code, which is why
  // the fifth is refused. Changing their order changes the expected results.
  for (const auto& c : cases) {
    requestCode = kRequestAdd;
    DIAGNOS_DAT.clear();
    messageLine = "";
    const std::int64_t before = DIAGNOS_DAT.records();
    // The code is checked when Enter leaves its field, so the title already shows the duplicate
    // before F2 is pressed.
    io->type(c.name).key(Key::Enter).type(c.code).key(Key::Enter).then([&] {
      EXPECT_EQ(title() == centred("CREATES DUPLICATE KEY"), c.duplicate) << c.name << "/" << c.code << "\n" << dump();
    });
    // F2 saves and returns, or stays on the refused code until F10.
    io->key(Key::F2);
    // An accepted record has left the form at F2; an F10 queued for it as well would stay pending.
    if (c.duplicate) io->key(Key::F10);
    DIA_UPD();
    EXPECT_EQ(io->pending(), 0u);
    EXPECT_EQ(DIAGNOS_DAT.records(), before + (c.duplicate ? 0 : 1)) << c.name << "/" << c.code;
  }
}

TEST_F(Diagnoses, AddChangeAndDeleteThroughTheList) {
  // The file is empty, so the list opens the add form without Ins being pressed.
  io->then([&] { EXPECT_EQ(at(kNameRow, 15, 12), "Diagnosis  :"); });
  io->type("Asthma").key(Key::Enter).type("493.90").key(Key::Enter).type("Reactive airways").key(Key::F2);
  io->key(Key::Ins).type("Otitis media").key(Key::Enter).type("381.10").key(Key::F2);
  // The bar follows the record just added: row 13 is the first row of the second entry.
  io->then([&] { EXPECT_EQ(screen().at(kListRow + 2, 6).attr, (Attr{Color::LightGrey, Color::Black})); });
  io->key(Key::Up).key(Key::Enter).then([&] { EXPECT_EQ(at(kNameRow, kFieldCol, 6), "Asthma"); });
  io->type("Asthma, chronic").key(Key::F2);
  // Down returns to Otitis media; Del asks first, and Enter confirms.
  io->key(Key::Down).key(Key::Del).key(Key::Enter);
  io->key(Key::F10);
  DIA_TBL();
  EXPECT_EQ(io->pending(), 0u);
  ASSERT_TRUE(diagnosisOnFile("493.90"));
  EXPECT_EQ(DIA.DIAGNOSIS.trimmed(), "Asthma, chronic");
  EXPECT_EQ(DIA.DESCRIPTION.trimmed(), "Reactive airways");
  EXPECT_FALSE(diagnosisOnFile("381.10"));
}

TEST_F(Diagnoses, AnotherStationsChangeIsShownAndItsDeleteAddsTheRecordBack) {
  addDiagnosis("Asthma", "493.90");
  Diagnosis theirs;
  // A second RecordFile with its own buffer plays the other station, so its reads and writes leave
  // DIA alone.
  RecordFile other(theirs);
  ASSERT_TRUE(other.open());
  io->key(Key::Enter).then([&] {
    theirs.CODE = "493.90";
    ASSERT_TRUE(other.get(DIA_CODE_KEY));
    theirs.DESCRIPTION = "Theirs";
    ASSERT_TRUE(other.put());
  });
  // F2 finds that the record on file is no longer the one the form was opened with. It saves
  // nothing and shows the record on file, so "Mine" gives way to "Asthma".
  io->type("Mine").key(Key::F2).then([&] {
    EXPECT_EQ(title(), centred("CHANGED BY ANOTHER STATION"));
    EXPECT_EQ(at(kNameRow, kFieldCol, 6), "Asthma");
  });
  io->key(Key::F10).key(Key::Enter).then([&] {
    theirs.CODE = "493.90";
    ASSERT_TRUE(other.get(DIA_CODE_KEY));
    ASSERT_TRUE(other.del());
  });
  io->type("Asthma, chronic").key(Key::F2).key(Key::F10);
  DIA_TBL();
  ASSERT_TRUE(diagnosisOnFile("493.90"));
  EXPECT_EQ(DIA.DIAGNOSIS.trimmed(), "Asthma, chronic");
  // The form was opened again after the other station's change, so it held "Theirs"; adding the
  // record back writes all the form's fields, not just the name typed.
  EXPECT_EQ(DIA.DESCRIPTION.trimmed(), "Theirs");
  other.close();
}

TEST_F(Diagnoses, TheSuperbillsLookupHasNoDeleteAndEnterOnlyPicks) {
  addDiagnosis("Asthma", "493.90");
  addDiagnosis("Otitis media", "381.10");
  // Not in lookup mode: Enter and Del do nothing, the legend has no Del.
  io->then([&] {
    EXPECT_EQ(at(24, 27, 3), "Ins");
    EXPECT_EQ(at(24, 46, 5), "Enter");
    EXPECT_EQ(at(24, 52, 6), "Select");
    EXPECT_EQ(at(24, 1, 80).find("Del"), std::string::npos);
  });
  // The form's first label would stand here if Enter had opened it.
  io->keys({Key::Enter, Key::Del}).then([&] { EXPECT_EQ(at(kNameRow, 15, 12), std::string(12, ' ')); });
  io->key(Key::F10);
  BDIA_TBL();
  EXPECT_EQ(DIAGNOS_DAT.records(), 2);
  // In lookup mode it opens at the code's nearest name and Enter picks.
  requestCode = kRequestLookup;
  DIAGNOS_DAT.clear();
  // "O" sorts after "Asthma", so the bar starts on Otitis media and a single Enter picks 381.10.
  DIA.DIAGNOSIS = "O";
  io->key(Key::Enter);
  BDIA_TBL();
  EXPECT_EQ(requestCode, kRequestDone);
  EXPECT_EQ(DIA.CODE.trimmed(), "381.10");
}

TEST_F(Diagnoses, TheSelectionListOpensAtTheNameInTheBufferAndPicks) {
  addDiagnosis("Asthma", "493.90");
  addDiagnosis("Diabetes", "250.00", "Type 2");
  addDiagnosis("Otitis media", "381.10");
  const struct {
    const char* name;
    Key key;
    Short request;
    const char* picked;
  } cases[] = {
      {"Diab", Key::Enter, kRequestDone, "250.00"}, {"Diabetes", Key::F2, kRequestDone, "250.00"},
      {"Oti", Key::Enter, kRequestDone, "381.10"},  {"Diab", Key::F10, kRequestLookup, ""},
      {"Diab", Key::Esc, kRequestLookup, ""},
  };
  for (const auto& c : cases) {
    requestCode = kRequestLookup;
    DIAGNOS_DAT.clear();
    DIA.DIAGNOSIS = c.name;
    io->then([&] {
      EXPECT_EQ(at(8, 9, 12), " Diagnosis: ");
      EXPECT_EQ(at(24, 35, 5), "Enter");
    });
    io->key(c.key);
    DIA_SEL();
    // The caller learns the outcome from the request code alone: done after a pick, still lookup
    // after F10 or Esc.
    EXPECT_EQ(requestCode, c.request) << c.name;
    if (c.request == kRequestDone) {
      EXPECT_EQ(DIA.CODE.trimmed(), c.picked) << c.name;
    }
  }
}

TEST_F(Diagnoses, TheSelectionListOnAnEmptyFileOpensTheFormFirst) {
  requestCode = kRequestLookup;
  DIAGNOS_DAT.clear();
  io->then([&] { EXPECT_EQ(at(kNameRow, 15, 12), "Diagnosis  :"); });
  io->type("Asthma").key(Key::Enter).type("493.90").key(Key::F2);
  // Saving the form leads to the list with the new record on it, not straight to a pick; Enter is
  // still needed.
  io->then([&] { EXPECT_EQ(at(kSelRow, 10, 6), "Asthma") << dump(); });
  io->key(Key::Enter);
  DIA_SEL();
  EXPECT_EQ(requestCode, kRequestDone);
  EXPECT_EQ(DIA.CODE.trimmed(), "493.90");
  // Left empty: the list is left, the request code as it was.
  ASSERT_TRUE(DIAGNOS_DAT.getByPointer(DIAGNOS_DAT.pointer()));
  ASSERT_TRUE(DIAGNOS_DAT.del());
  requestCode = kRequestLookup;
  // One F10 leaves both the form and the list, since there is still nothing to choose from.
  io->key(Key::F10);
  DIA_SEL();
  EXPECT_EQ(requestCode, kRequestLookup);
  EXPECT_EQ(io->pending(), 0u);
}

}  // namespace
}  // namespace kvt::def
