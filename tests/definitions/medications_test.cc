// The medications: the list MED_TBL with its four-row entries and the form
// MED_UPD, which saves the record from its contraindication fields.
#include <string>

#include "definitions_fixture.h"
#include "testing/faulty_vfs.h"

namespace kvt::def {
namespace {

class Medications : public DefinitionsTest {
 protected:
  void SetUp() override {
    testing::FaultyVfs::install();  // before the files are opened
    DefinitionsTest::SetUp();
    addDiagnosis("Asthma", "493.90");
    addDiagnosis("Diabetes", "250.00");
    addDiagnosis("Gastritis", "535.00");
    addDiagnosis("Pregnancy", "V22.2");
    addDiagnosis("Renal failure", "586");
  }
  void TearDown() override {
    testing::FaultyVfs::install().disarm();
    DefinitionsTest::TearDown();
  }
};

// Screen places: the list's window at row 6, column 2; the form's at row 9.
constexpr int kListRow = 11;
constexpr int kTitleRow = 10, kTitleCol = 26;
constexpr int kNameRow = 12, kNameCol = 27, kNumberCol = 63, kContraRow = 17, kContraCol = 35;

std::string title() { return screen().glyphsAt(kTitleRow, kTitleCol, 30); }
std::string contra(int n) { return screen().glyphsAt(kContraRow + n - 1, kContraCol, 20); }

TEST_F(Medications, EachMedicationTakesFourRowsWithItsContraindicationNames) {
  addMedication(1, "Aspirin", "535.00", "0", "NOSUCH", "586", std::string(40, 'd') + std::string(40, 'e'));
  addMedication(2, "Metformin", "586");
  io->then([&] {
    EXPECT_EQ(at(7, 10, 11), "Medication:");
    EXPECT_EQ(at(9, 53, 17), "Contraindications");
    EXPECT_EQ(at(kListRow, 10, 20), padded("Aspirin", 20)) << dump();
    EXPECT_EQ(at(kListRow + 1, 12, 40), std::string(40, 'd'));
    EXPECT_EQ(at(kListRow + 2, 12, 40), std::string(40, 'e'));
    EXPECT_EQ(at(kListRow + 3, 12, 40), std::string(40, '_'));
    const char* names[] = {"Gastritis", "", "", "Renal failure"};  // "0" and an unknown code show blank
    for (int r = 0; r < 4; ++r) EXPECT_EQ(at(kListRow + r, 53, 20), padded(names[r], 20)) << r;
    EXPECT_EQ(at(kListRow + 4, 10, 20), padded("Metformin", 20));
    for (int r = 0; r < 4; ++r) EXPECT_EQ(screen().at(kListRow + r, 9).attr, attrs::Highlight) << r;
    EXPECT_NE(screen().at(kListRow + 4, 9).attr, attrs::Highlight);
  });
  io->key(Key::F10);
  MED_TBL();
  EXPECT_EQ(io->pending(), 0u);
}

TEST_F(Medications, DownOnTheSecondEntryScrollsByAWholeEntryOfFourRows) {
  addMedication(1, "Aspirin", "535.00");
  addMedication(2, "Codeine", "493.90");
  addMedication(3, "Metformin", "586");
  io->key(Key::Down).then([&] {
    EXPECT_EQ(at(kListRow, 10, 20), padded("Aspirin", 20));
    EXPECT_EQ(screen().at(kListRow + 4, 9).attr, attrs::Highlight);
  });
  io->key(Key::Down).then([&] {
    EXPECT_EQ(at(kListRow, 10, 20), padded("Codeine", 20)) << dump();
    EXPECT_EQ(at(kListRow, 53, 20), padded("Asthma", 20));
    EXPECT_EQ(at(kListRow + 4, 10, 20), padded("Metformin", 20));
    EXPECT_EQ(at(kListRow + 4, 53, 20), padded("Renal failure", 20));
    EXPECT_EQ(screen().at(kListRow + 4, 9).attr, attrs::Highlight);
  });
  // Enter opens the entry under the bar.
  io->key(Key::Enter).then([&] { EXPECT_EQ(at(kNameRow, kNameCol, 9), "Metformin"); });
  io->keys({Key::F10, Key::F10});
  MED_TBL();
  EXPECT_EQ(io->pending(), 0u);
}

TEST_F(Medications, NewMedicationsAreProposedTheNextNumber) {
  // An empty file opens the form at once.
  io->type("Aspirin").key(Key::Enter).then([&] { EXPECT_EQ(at(kNameRow, kNumberCol, 4), "   1") << dump(); });
  io->key(Key::F2).key(Key::Enter);
  io->key(Key::Ins).type("Metformin").key(Key::Enter).then([&] { EXPECT_EQ(at(kNameRow, kNumberCol, 4), "   2"); });
  io->key(Key::F2).key(Key::Enter);
  io->key(Key::F10);
  MED_TBL();
  ASSERT_TRUE(medicationOnFile(1));
  EXPECT_EQ(MED.MEDICATION.trimmed(), "Aspirin");
  EXPECT_EQ(MED.CONTRA1.str(), "0      ");  // left empty: "0"
  ASSERT_TRUE(medicationOnFile(2));
  EXPECT_EQ(MED.MEDICATION.trimmed(), "Metformin");
}

TEST_F(Medications, AProposedNumberThatIsTakenIsADuplicateKey) {
  addMedication(1, "Aspirin");
  addMedication(2, "Metformin");
  ASSERT_TRUE(medicationOnFile(1));
  ASSERT_TRUE(MEDICAT_DAT.del());
  requestCode = kRequestAdd;
  MEDICAT_DAT.clear();
  // One medication left: 2 is proposed, and taken.
  io->type("Ibuprofen").key(Key::Enter).key(Key::Enter).then([&] {
    EXPECT_EQ(at(kNameRow, kNumberCol, 4), "   2");
    EXPECT_EQ(title(), centred("CREATES DUPLICATE KEY"));
    EXPECT_EQ(io->beeps(), 1);
  });
  io->type("3").key(Key::F2).key(Key::Enter);
  MED_UPD();
  EXPECT_EQ(requestCode, kRequestDone);
  ASSERT_TRUE(medicationOnFile(3));
  EXPECT_EQ(MED.MEDICATION.trimmed(), "Ibuprofen");
}

TEST_F(Medications, OneContraindicationThenAnEmptySecondStoresZeroAndKeepsTheRest) {
  addMedication(7, "Aspirin", "535.00", "586", "V22.2", "250.00");
  requestCode = kRequestChange;
  ASSERT_TRUE(medicationOnFile(7));
  io->then([&] {
    EXPECT_EQ(contra(1), padded("Gastritis", 20));
    EXPECT_EQ(contra(4), padded("Diabetes", 20));
  });
  io->keys({Key::Enter, Key::Enter, Key::Tab});
  // The first slot's diagnosis as it is: found by name and code, saved as it is.
  io->key(Key::Enter).then([&] {
    EXPECT_EQ(at(8, 9, 12), std::string(12, ' '));  // no selection list
  });
  io->type(" ").key(Key::Home).key(Key::Del).key(Key::Enter);  // the second emptied
  // The cursor is on the pause: any other key beeps there.
  io->then([&] { EXPECT_EQ(io->beeps(), 0); }).type("x").then([&] {
    EXPECT_EQ(io->beeps(), 1);
    EXPECT_EQ(contra(3), padded("Pregnancy", 20));
  });
  io->key(Key::Enter);
  MED_UPD();
  EXPECT_EQ(requestCode, kRequestDone);
  ASSERT_TRUE(medicationOnFile(7));
  EXPECT_EQ(MED.CONTRA1.trimmed(), "535.00");
  EXPECT_EQ(MED.CONTRA2.trimmed(), "0");
  EXPECT_EQ(MED.CONTRA3.trimmed(), "V22.2");
  EXPECT_EQ(MED.CONTRA4.trimmed(), "250.00");
}

TEST_F(Medications, FourContraindicationsAreAllStored) {
  requestCode = kRequestAdd;
  MEDICAT_DAT.clear();
  io->type("Ibuprofen").keys({Key::Enter, Key::Enter}).type("200 mg").key(Key::Tab);
  // Each name typed is looked up with the slot's code (blank): the selection
  // list opens at it, and Enter picks it.
  for (const char* name : {"Asthma", "Gastritis", "Renal failure", "Pregnancy"})
    io->type(name).key(Key::Enter).key(Key::Enter);
  io->key(Key::Enter);
  MED_UPD();
  EXPECT_EQ(requestCode, kRequestDone);
  EXPECT_EQ(MEDICAT_DAT.records(), 1);
  ASSERT_TRUE(medicationOnFile(1));
  EXPECT_EQ(MED.CONTRA1.trimmed(), "493.90");
  EXPECT_EQ(MED.CONTRA2.trimmed(), "535.00");
  EXPECT_EQ(MED.CONTRA3.trimmed(), "586");
  EXPECT_EQ(MED.CONTRA4.trimmed(), "V22.2");
  EXPECT_EQ(MED.DOSAGE.trimmed(), "200 mg");
}

TEST_F(Medications, ANameThatIsNoDiagnosisOpensTheSelectionList) {
  requestCode = kRequestAdd;
  MEDICAT_DAT.clear();
  io->type("Ibuprofen").keys({Key::Enter, Key::Enter, Key::Tab});
  // Left without a pick: back on the field, nothing written.
  io->type("Gas").key(Key::Enter).then([&] { EXPECT_EQ(at(8, 9, 12), " Diagnosis: ") << dump(); });
  io->key(Key::F10).then([&] {
    EXPECT_EQ(at(8, 9, 12), std::string(12, ' '));
    EXPECT_EQ(MEDICAT_DAT.records(), 0);
  });
  // Typed on the same field: the list opens at the nearest name and Enter picks.
  io->type("Ren").key(Key::Enter).key(Key::Enter).then([&] {
    EXPECT_EQ(contra(1), padded("Renal failure", 20));
    EXPECT_EQ(MEDICAT_DAT.records(), 1);  // saved from the field
  });
  io->key(Key::Enter).key(Key::Enter);
  MED_UPD();
  EXPECT_EQ(requestCode, kRequestDone);
  ASSERT_TRUE(medicationOnFile(1));
  EXPECT_EQ(MED.CONTRA1.trimmed(), "586");
  EXPECT_EQ(MED.CONTRA2.trimmed(), "0");
  EXPECT_EQ(MEDICAT_DAT.records(), 1);
}

TEST_F(Medications, F10AfterAContraindicationKeepsWhatWasSaved) {
  for (Key leave : {Key::F10, Key::Esc}) {
    MEDICAT_DAT.clear();
    requestCode = kRequestAdd;
    const std::int64_t before = MEDICAT_DAT.records();
    io->type(leave == Key::F10 ? "Aspirin" : "Codeine").keys({Key::Enter, Key::Enter, Key::Tab});
    io->type("Asthma").keys({Key::Enter, Key::Enter}).type("Gastr").key(leave);
    MED_UPD();
    EXPECT_EQ(requestCode, kRequestDone);
    EXPECT_EQ(MEDICAT_DAT.records(), before + 1);
    EXPECT_EQ(MED.CONTRA1.trimmed(), "493.90");
    EXPECT_EQ(MED.CONTRA2.trimmed(), "");
  }
}

TEST_F(Medications, TheSaveAfterEarlySavesDoesNotTakeTheFormsOwnWritesForAnotherStation) {
  addMedication(4, "Aspirin");
  requestCode = kRequestChange;
  ASSERT_TRUE(medicationOnFile(4));
  io->keys({Key::Enter, Key::Tab}).type("81 mg daily").key(Key::Tab);
  io->type("Asthma").keys({Key::Enter, Key::Enter}).key(Key::F2).then([&] {
    EXPECT_NE(title(), centred("CHANGED BY ANOTHER STATION"));
  });
  io->key(Key::Enter);
  MED_UPD();
  EXPECT_EQ(requestCode, kRequestDone);
  ASSERT_TRUE(medicationOnFile(4));
  EXPECT_EQ(MED.DOSAGE.trimmed(), "81 mg daily");
  EXPECT_EQ(MED.CONTRA1.trimmed(), "493.90");
  EXPECT_EQ(MEDICAT_DAT.records(), 1);
}

TEST_F(Medications, ASaveThatFailsIsToldAndWhatWasTypedStays) {
  testing::FaultyVfs& vfs = testing::FaultyVfs::install();
  requestCode = kRequestAdd;
  MEDICAT_DAT.clear();
  // The store's text of a failure: too long for the title, it shows whole on
  // row 24 until a key is pressed.
  auto toldOnRow24 = [&] {
    EXPECT_GT(vfs.faults(), 0);
    vfs.disarm();
    EXPECT_NE(at(24, 1, 80).find("MEDICAT.DAT"), std::string::npos) << dump();
    EXPECT_EQ(at(kNameRow, kNameCol, 7), "Aspirin");
    EXPECT_EQ(contra(1), padded("Asthma", 20));
  };
  io->type("Aspirin").keys({Key::Enter, Key::Enter, Key::Tab});
  // The early save of the first contraindication fails on a full disk.
  io->then([&] { vfs.arm(testing::Fault::DiskFull, 0); });
  io->type("Asthma").keys({Key::Enter, Key::Enter}).then([&] {
    toldOnRow24();
    EXPECT_EQ(io->beeps(), 1);
    EXPECT_EQ(MEDICAT_DAT.records(), 0);
  });
  // The cursor stayed on the field: leaving it again saves; the second slot
  // left empty leads to the pause.
  io->key(Key::Enter).then([&] { EXPECT_NE(title(), centred("Medication will be Added")); });
  io->key(Key::Enter).then([&] { EXPECT_EQ(MEDICAT_DAT.records(), 1); });
  io->key(Key::Enter);
  // The final save fails too: the form stays with what was typed.
  io->then([&] { vfs.arm(testing::Fault::DiskFull, 0); });
  io->key(Key::Enter).then([&] {
    toldOnRow24();
    EXPECT_EQ(io->beeps(), 2);
  });
  // Saved again, it is written.
  io->keys({Key::Enter, Key::Enter});
  MED_UPD();
  EXPECT_EQ(requestCode, kRequestDone);
  EXPECT_EQ(io->pending(), 0u);
  ASSERT_TRUE(medicationOnFile(1));
  EXPECT_EQ(MED.MEDICATION.trimmed(), "Aspirin");
  EXPECT_EQ(MED.CONTRA1.trimmed(), "493.90");
  EXPECT_EQ(MED.CONTRA2.trimmed(), "0");
}

// The contraindication fields save the record as the form shows it: another
// station's change made meanwhile is written over by the first of them, and a
// record another station deleted is added again.
TEST_F(Medications, TheFieldSavesWriteTheFormsRecordOverAnotherStationsChangeOrDelete) {
  addMedication(4, "Aspirin", "535.00");
  Medication theirs;
  RecordFile other(theirs);
  ASSERT_TRUE(other.open());
  auto theirRecord = [&] {
    theirs.CODE = Decimal<5, 0>::fromRaw(4);
    EXPECT_TRUE(other.get(MED_CODE_KEY));
  };
  io->key(Key::Enter).then([&] {
    theirRecord();
    theirs.DOSAGE = "Theirs";
    ASSERT_TRUE(other.put());
  });
  io->type("Aspirin 81").key(Key::F2).then([&] {
    EXPECT_EQ(title(), centred("Medication will be Changed")) << dump();
    EXPECT_EQ(io->beeps(), 0);
  });
  io->key(Key::Enter);
  // Deleted meanwhile: added again.
  io->key(Key::Enter).then([&] {
    theirRecord();
    ASSERT_TRUE(other.del());
  });
  io->type("Aspirin 100").key(Key::F2).key(Key::Enter);
  io->key(Key::F10);
  MED_TBL();
  EXPECT_EQ(io->pending(), 0u);
  ASSERT_TRUE(medicationOnFile(4));
  EXPECT_EQ(MED.MEDICATION.trimmed(), "Aspirin 100");
  EXPECT_EQ(MED.DOSAGE.trimmed(), "");
  EXPECT_EQ(MED.CONTRA1.trimmed(), "535.00");
  EXPECT_EQ(MEDICAT_DAT.records(), 1);
  other.close();
}

}  // namespace
}  // namespace kvt::def
