// The patients table: its lines and count, the locator, Del refused while
// transactions name the patient, and the ways out to the suite's menu.
#include "patients_fixture.h"
#include "runtime/base/date.h"

namespace kvt::pat {
namespace {

using Table = PatientsTest;

Date day(int y, int m, int d) { return *dayNumber(y, m, d); }

TEST_F(Table, ListsEachPatientWithNumberBirthDateLastVisitAndNextAppointment) {
  addAccount(123456789, "Quinn", "Mary");
  addPatient({123456789, 1, "Quinn", "Mary", day(1980, 5, 4), day(2026, 11, 30), day(2027, 1, 15)});
  addPatient({123456789, 0, "Adams", "Bartholomew", day(1931, 12, 25)});
  io->then([&] {
    EXPECT_EQ(at(1, 33, 15), "P A T I E N T S");
    EXPECT_EQ(at(3, 3, 13), "Patient Name:");
    EXPECT_EQ(at(3, 74, 5), "    2");
    EXPECT_EQ(at(5, 3, 76),
              "Name                           Patient No.   Birth date Last Visit"
              "Next Appt.");
    // Written from the layout: name at 3 (30), number at 34, birth date at 48,
    // last visit at 60, next appointment at 70; a month below 10 shows a blank
    // for its leading zero, as every date of the suite does.
    EXPECT_EQ(at(7, 2, 78), " Adams, Bartholomew             123-45-6789-0 12/25/1931                      ");
    EXPECT_EQ(at(8, 2, 78), " Quinn, Mary                    123-45-6789-1  5/04/1980  11/30/26   1/15/27  ");
    EXPECT_EQ(screen().at(7, 2).attr, attrs::Highlight);
    EXPECT_EQ(screen().at(7, 79).attr, attrs::Highlight);
    EXPECT_EQ(at(24, 44, 9), "F3 Visits");
    EXPECT_EQ(at(24, 73, 8), "F10 Exit");
  });
  runTable();
}

TEST_F(Table, TheLocatorPutsTheBarOnTheFirstLastNameNotBelowIt) {
  addAccount(111111111, "Adams", "Al");
  for (auto [member, last] : {std::pair{0, "Adams"}, {1, "Jones"}, {2, "Smith"}, {3, "Young"}})
    addPatient({111111111, member, last, "Kid"});
  io->type("Sm").then([&] {
    EXPECT_EQ(at(3, 17, 2), "Sm");
    EXPECT_EQ(screen().at(9, 2).attr, attrs::Highlight);  // Smith on the third line
    EXPECT_NE(screen().at(7, 2).attr, attrs::Highlight);
  });
  io->type("zz").then([&] { EXPECT_EQ(screen().at(10, 2).attr, attrs::Highlight); });  // past all: the last
  runTable();
}

TEST_F(Table, DelIsRefusedWhileTransactionsNameThePatientAndDeletesOtherwise) {
  addAccount(111111111, "Adams", "Al");
  addPatient({111111111, 0, "Adams", "Al"});
  addPatient({111111111, 1, "Adams", "Bo"});
  addCharge(1111111110, day(2026, 12, 1));
  int beeps = 0;
  io->then([&] { beeps = io->beeps(); });
  io->key(Key::Del).then([&] {
    EXPECT_NE(at(24, 1, 80).find("Not deleted: the patient has transactions - Press any key"), std::string::npos);
    EXPECT_EQ(io->beeps(), beeps + 1);
  });
  io->key(Key::Enter).then([&] { EXPECT_EQ(at(3, 3, 13), "Patient Name:"); });  // no form opened
  io->key(Key::Down).key(Key::Del).then([&] { EXPECT_EQ(title(), centred("Press Enter to Delete")); });
  io->key(Key::Enter);
  runTable();
  EXPECT_TRUE(onFile(1111111110));
  EXPECT_FALSE(onFile(1111111111));
  EXPECT_EQ(PATIENT_DAT.records(), 1);
}

// F3 opens the highlighted patient's visits and charges; leaving them comes back
// to the table with the bar where it was.
TEST_F(Table, F3OpensTheHighlightedPatientsVisits) {
  addAccount(111111111, "Adams", "Al");
  addPatient({111111111, 0, "Adams", "Al"});
  addPatient({111111111, 1, "Adams", "Bo"});
  addCharge(1111111111, day(2026, 12, 1));
  io->key(Key::Down).key(Key::F3).then([&] {
    EXPECT_EQ(at(1, 22, 35), "V I S I T S   A N D   C H A R G E S");
    EXPECT_EQ(at(3, 57, 22), "Pat No : 111-11-1111-1");
  });
  io->key(Key::F10).then([&] {
    EXPECT_EQ(at(1, 33, 15), "P A T I E N T S");
    EXPECT_EQ(screen().at(8, 2).attr, attrs::Highlight);
  });
  io->key(Key::F10);
  runTable();
  EXPECT_EQ(chainedTo, "KVT_MNU");
}

TEST_F(Table, F10HandsOverToTheMenuThroughLoadingMainMenu) {
  addAccount(111111111, "Adams", "Al");
  addPatient({111111111, 0, "Adams", "Al"});
  io->key(Key::F10);
  runTable();
  EXPECT_EQ(chainedTo, "KVT_MNU");
  EXPECT_EQ(rowAtChain.substr(30, 17), "Loading MAIN MENU");
  EXPECT_EQ(rowAtChain.substr(48, 3), "...");
}

TEST_F(Table, AnEmptyFileOpensTheFormAndLeavingItLeavesForTheMenu) {
  io->then([&] { EXPECT_EQ(at(3, 4, 12), "Account    :"); });
  io->key(Key::F10);
  runTable();
  EXPECT_EQ(chainedTo, "KVT_MNU");
  EXPECT_EQ(PATIENT_DAT.records(), 0);
}

TEST_F(Table, ACountThatDoesNotFitItsFiveColumnsShowsTheLargestThatFitsAndAPlus) {
  addAccount(111111111, "Adams", "Al");
  {
    BulkLoad load(PATIENT_DAT);
    ASSERT_TRUE(load.begin());
    for (std::int64_t i = 0; i < 100000; ++i) {
      PATIENT_DAT.clear();
      PAT.ACCT_ID = Decimal<11, 0>::fromRaw(100000000 + i);
      PAT.PAT_ID = Decimal<13, 0>::fromRaw((100000000 + i) * 10);
      PAT.LAST = "Many";
      ASSERT_TRUE(load.add());
    }
    ASSERT_TRUE(load.finish(true));
  }
  io->then([&] { EXPECT_EQ(at(3, 74, 6), "9999+ "); });
  runTable();
}

}  // namespace
}  // namespace kvt::pat
