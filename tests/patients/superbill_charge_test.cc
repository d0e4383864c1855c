// Charges from a superbill that came back ticked (SBIL_CHG): the lines as the
// form prints them, the marks, one pending charge per marked procedure with the
// marked diagnoses in its description, and the save all or nothing: a day that
// cannot take them all, a procedure gone from the file, and a disk that fails
// part-way leave TRANSACT.DAT as it was.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "charges_fixture.h"
#include "testing/faulty_vfs.h"

namespace kvt::pat {
namespace {

class SuperbillCharges : public ChargesTest {
 protected:
  void SetUp() override {
    ChargesTest::SetUp();
    addLine("P", "Office visit", "99213");
    addLine("D", "Strep throat", "J02.9");
    addLine("P", "Rapid strep test", "87880");
    addLine("D", "Fever", "R50.9");
    addLine("P", "Chest X-ray", "71046");
  }
  // Date and doctor 2 accepted, then on the list (Fever, Strep throat, Chest
  // X-ray, Office visit, Rapid strep test) the marks: Fever, Strep throat,
  // Office visit, Rapid strep test.
  void markFour() {
    io->key(Key::Enter).type("2").key(Key::Enter);
    io->key(Key::Space).key(Key::Down).key(Key::Enter).key(Key::Down).key(Key::Down).key(Key::Space);
    io->key(Key::Down).key(Key::Space);
  }
};

TEST_F(SuperbillCharges, ListsTheLinesAsPrintedAndMarksTheTickedOnes) {
  io->then([&] {
    EXPECT_EQ(at(1, 24, 33), "S U P E R B I L L   C H A R G E S");
    EXPECT_EQ(at(3, 3, 40), "Patient : Adams, Cora                   ");
    EXPECT_EQ(at(5, 3, 18), "Date    : 12/22/26");
    EXPECT_EQ(at(9, 5, 62), "Box  Kind Description           Code     Charge    Procedure  ");
    EXPECT_EQ(at(11, 4, 73), " [ ]  DIA  Fever                 R50.9                                   ");
    EXPECT_EQ(at(12, 4, 73), " [ ]  DIA  Strep throat          J02.9                                   ");
    EXPECT_EQ(at(13, 4, 73), " [ ]  PRO  Chest X-ray           71046       $120   Chest xray           ");
    EXPECT_EQ(at(14, 4, 30), " [ ]  PRO  Office visit       ");
    EXPECT_EQ(at(15, 4, 30), " [ ]  PRO  Rapid strep test   ");
    EXPECT_TRUE(cursorAt(5, 13));
  });
  markFour();
  io->then([&] {
    EXPECT_EQ(at(11, 4, 10), " [X]  DIA ");
    EXPECT_EQ(at(12, 4, 10), " [X]  DIA ");
    EXPECT_EQ(at(13, 4, 10), " [ ]  PRO ");
    EXPECT_EQ(at(14, 4, 10), " [X]  PRO ");
    EXPECT_EQ(at(15, 4, 10), " [X]  PRO ");
    EXPECT_EQ(at(21, 3, 43), "Marked:  2 procedure(s)     2 diagnosis(es)");
    EXPECT_EQ(at(6, 13, 20), "02  Raymond Okafor  ");
  });
  // Marking again takes the mark off.
  io->key(Key::Space).then([&] { EXPECT_EQ(at(15, 4, 10), " [ ]  PRO "); });
  io->key(Key::F10);
  run(SBIL_CHG);
  EXPECT_EQ(TRANSACT_DAT.records(), 0);
}

TEST_F(SuperbillCharges, OneSaveWritesAPendingChargePerMarkedProcedure) {
  addTransaction({today(), "C", 1, 100, "*", "Earlier today"});
  addTransaction({today(), "C", 3, 100, "", "Also earlier"});
  markFour();
  io->key(Key::F2);
  run(SBIL_CHG);
  EXPECT_EQ(TRANSACT_DAT.records(), 4);
  // The free numbers 2 and 4, in list order.
  const struct {
    int tran;
    std::int64_t cents;
    const char* descr;
  } written[] = {{2, 8500, "Office vis Dx R50.9 J02.9"}, {4, 3200, "Rapid strp Dx R50.9 J02.9"}};
  for (const auto& w : written) {
    ASSERT_TRUE(readCharge(today(), w.tran)) << w.tran;
    EXPECT_TRUE(TRA.STATUS.blank());
    EXPECT_EQ(TRA.ACCT_ID.raw(), kAcct);
    EXPECT_EQ(TRA.DOC_ID, 2);
    EXPECT_EQ(TRA.INS_CODE, 7);
    EXPECT_EQ(TRA.AMOUNT.raw(), w.cents);
    EXPECT_EQ(TRA.DESCR.trimmed(), w.descr);
  }
  EXPECT_EQ(acc::lastDoctor, 2);
}

// From the visits table: F4 (or F4 on the first charge's choice of a patient
// without any) enters the superbill, and the list then shows its charges.
TEST_F(SuperbillCharges, TheVisitsTableShowsTheChargesOfTheSuperbill) {
  io->then([&] { EXPECT_EQ(at(24, 3, 14), "No charges yet"); }).key(Key::F4);
  markFour();
  io->key(Key::F2).then([&] {
    EXPECT_EQ(at(11, 4, 40), " 12/22/26 1 C  02 Office vis Dx R50.9 J0");
    EXPECT_EQ(at(12, 4, 40), " 12/22/26 2 C  02 Rapid strp Dx R50.9 J0");
    EXPECT_EQ(at(5, 57, 22), "Balance:      $0.00   ");  // pending: not in the totals
  });
  io->key(Key::F4).then([&] { EXPECT_EQ(at(1, 24, 33), "S U P E R B I L L   C H A R G E S"); });
  io->key(Key::F10).then([&] { EXPECT_EQ(at(1, 22, 35), "V I S I T S   A N D   C H A R G E S"); });
  io->key(Key::Esc);
  run(VIS_TBL);
  EXPECT_EQ(TRANSACT_DAT.records(), 2);
}

TEST_F(SuperbillCharges, ADayThatCannotTakeThemAllGetsNone) {
  for (int n = 1; n <= 8; ++n) addTransaction({today(), "C", n, 100, "", "Busy day"});
  markFour();
  io->key(Key::F2).then([&] {
    EXPECT_NE(at(24, 1, 80).find("Only 1 more charges fit on 12/22/26 - Press any key"), std::string::npos)
        << at(24, 1, 80);
  });
  // The screen stays with its marks; another date takes them.
  io->key(Key::Enter).then([&] { EXPECT_EQ(at(14, 4, 10), " [X]  PRO "); });
  io->key(Key::Home).key(Key::Up).key(Key::Up).type("12/21/26").key(Key::F2);
  run(SBIL_CHG);
  EXPECT_EQ(TRANSACT_DAT.records(), 10);
  EXPECT_TRUE(readCharge(day(2026, 12, 21), 1));
  EXPECT_TRUE(readCharge(day(2026, 12, 21), 2));
}

TEST_F(SuperbillCharges, AProcedureGoneFromTheFileStopsTheSaveBeforeAnyWrite) {
  markFour();
  io->then([&] {
    PRO.PROC = "87880";
    ASSERT_TRUE(PROCED_DAT.get(PRO_PROC_KEY));
    ASSERT_TRUE(PROCED_DAT.del());
  });
  io->key(Key::F2).then(
      [&] { EXPECT_NE(at(24, 1, 80).find("Procedure 87880 is not on file - Press any key"), std::string::npos); });
  io->key(Key::Enter).key(Key::F10);
  run(SBIL_CHG);
  EXPECT_EQ(TRANSACT_DAT.records(), 0);
}

TEST_F(SuperbillCharges, NothingMarkedOrAnUnknownDoctorWritesNothing) {
  io->key(Key::Enter).key(Key::Enter).then([&] { EXPECT_EQ(at(13, 17, 19), "01  Ellen Hartwell "); });
  io->key(Key::F10).then([&] { EXPECT_TRUE(cursorAt(6, 13)); });  // the doctor list left: on the doctor
  io->type("1").key(Key::Enter).key(Key::Space).key(Key::Space);
  io->then([&] { EXPECT_EQ(at(11, 4, 10), " [ ]  DIA "); });
  int beeps = 0;
  io->then([&] { beeps = io->beeps(); }).key(Key::F2).then([&] { EXPECT_EQ(io->beeps(), beeps + 1); });
  io->key(Key::F10);
  run(SBIL_CHG);
  EXPECT_EQ(TRANSACT_DAT.records(), 0);
}

TEST_F(SuperbillCharges, AnEmptySuperbillIsTold) {
  SBILL_DAT.close();
  std::filesystem::remove("SBILL.DAT");
  ASSERT_TRUE(SBILL_DAT.create());
  io->then([&] { EXPECT_NE(at(24, 1, 80).find("The superbill has no lines - Press any key"), std::string::npos); });
  io->key(Key::Enter);
  run(SBIL_CHG);
}

class SuperbillChargesOnAFailingDisk : public SuperbillCharges {
 protected:
  SuperbillChargesOnAFailingDisk() { testing::FaultyVfs::install(); }
};

// Whichever write of the save the disk fails, none of the charges is in the
// file, and the screen keeps its marks for the save once the disk works again.
TEST_F(SuperbillChargesOnAFailingDisk, AFailurePartWayWritesNone) {
  testing::FaultyVfs& vfs = testing::FaultyVfs::install();
  // The n-th write or sync of the save fails, for n = 1, 2, ... until a save
  // makes fewer calls than that and goes through: the charges are then all in
  // the file and the screen is left (also when the disk failed after the commit
  // point), or none is and the user is told, the screen keeping its marks for
  // the same save on a good disk.
  int told = 0;
  for (long after = 0; after < 500; ++after) {
    std::optional<testing::ArmedFault> failing;
    bool faulted = false;
    markFour();
    io->then([&] { failing.emplace(testing::Fault::IoError, after, testing::kWrite | testing::kSync); }).key(Key::F2);
    io->then([&, after] {
      faulted = vfs.faults() > 0;
      failing.reset();
      // Still on the screen: the save was told as failed, and nothing is written.
      EXPECT_EQ(TRANSACT_DAT.records(), 0) << after;
      ++told;
      EXPECT_NE(at(24, 1, 80).find("TRANSACT.DAT"), std::string::npos) << after << ": " << at(24, 1, 80);
      io->key(Key::Enter).then([&] { EXPECT_EQ(at(14, 4, 10), " [X]  PRO "); }).key(Key::F2);
    });
    run(SBIL_CHG);
    if (failing) {  // the save went through at once: the check above was not reached
      faulted = vfs.faults() > 0;
      failing.reset();
      io = &useHeadless();  // without the keys left over
    }
    EXPECT_EQ(TRANSACT_DAT.records(), 2) << after;
    // A fresh file for the next turn.
    TRANSACT_DAT.close();
    std::filesystem::remove("TRANSACT.DAT");
    std::filesystem::remove("TRANSACT.DAT-journal");
    ASSERT_TRUE(TRANSACT_DAT.create());
    if (!faulted) break;
  }
  EXPECT_GT(told, 1);
}

TEST(SuperbillDescription, TheProcedureThenTheDiagnosesThatFit) {
  const struct {
    const char* shortName;
    std::vector<std::string> diagnoses;
    const char* text;
  } cases[] = {
      {"Office vis", {}, "Office vis"},
      {"Flu shot  ", {"J11.1"}, "Flu shot Dx J11.1"},
      {"Office vis", {"R50.9", "J02.9", "Strep throat"}, "Office vis Dx R50.9 J02.9 Strep throat"},
      // 40 exactly.
      {"Office vis", {"R50.9", "J02.9", "Strep throat 1"}, "Office vis Dx R50.9 J02.9 Strep throat 1"},
      // One too many: left out, with the mark; the mark needs the room of the last one that fit.
      {"Office vis", {"R50.9", "J02.9", "E11.9", "I10", "Z00.00"}, "Office vis Dx R50.9 J02.9 E11.9 I10 +"},
      {"Office vis", {"R50.9", "J02.9", "Strep throat", "I10"}, "Office vis Dx R50.9 J02.9 Strep throat +"},
      {"Office vis", {"R50.9", "J02.9", "Strep throat 1", "I10"}, "Office vis Dx R50.9 J02.9 +"},
      {"", {"R50.9"}, " Dx R50.9"},
  };
  for (const auto& c : cases) {
    const std::string text = superbillDescription(c.shortName, c.diagnoses);
    EXPECT_EQ(text, c.text) << c.shortName;
    EXPECT_LE(text.size(), 40u);
  }
}

}  // namespace
}  // namespace kvt::pat
