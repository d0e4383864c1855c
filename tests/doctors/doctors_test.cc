// The doctors table and the doctor form on the headless console: the first
// doctor of an empty file, every field saved, the list line, the proposed
// number, the refusals of the number and the name, changes and deletes, the
// doctors that transactions or the journal name, another station's change, a
// failed write, and the hand-over back when the user leaves.
#include <optional>

#include "doctors_fixture.h"
#include "testing/faulty_vfs.h"

namespace kvt::doc {
namespace {

using Doctors = DoctorsTest;

// Runs the doctors table against real files in a fresh directory and checks both the screen and
// what was stored. Each test queues keys and callbacks on io, then runTable plays them; it returns
// the program handed over to, or "" when the keys ran out with the table still running. A callback
// therefore sees the screen in the middle of a run, while checks after runTable read the file
// again through readDoctor, which overwrites the shared DOC buffer. Tests with several cases queue
// and run them one at a time, and most of these rebuild the files or leave them unchanged between
// cases.
TEST_F(Doctors, AnEmptyFileAsksForTheFirstDoctorAndSavesEveryField) {
  io->then([&] {
    EXPECT_EQ(at(1, 34, 13), "D O C T O R S");
    EXPECT_EQ(at(kNumberRow, 16, 17), " Number     : 01 ");  // the first free number
    EXPECT_EQ(at(24, 28, 27), "- Press Enter to continue -");
  });
  io->key(Key::Enter).then([&] { EXPECT_EQ(at(kTitleRow, 26, 30), "     Doctor will be Added     "); });
  io->type("Ellen").key(Key::Enter).type("Hartwell").key(Key::Enter);
  io->type("L-4471").key(Key::Enter).type("DDA-88").key(Key::Enter);
  io->type("12 Main St").key(Key::Enter).type("Springfield").key(Key::Enter).type("il").key(Key::Enter);
  io->type("62701").key(Key::Enter).type("1234").key(Key::Enter).type("2175550142").key(Key::Enter);
  io->type("BC-1").key(Key::Enter).type("MC-2").key(Key::Enter).type("OT-3").key(Key::Enter);
  io->key(Key::Enter).then([&] {
    // The list line, columns 2 to 79.
    EXPECT_EQ(at(7, 2, 78), " Hartwell Ellen                01  (217) 555-0142  Springfield      IL        ");
    EXPECT_EQ(screen().at(7, 2).attr, attrs::Highlight);
    EXPECT_EQ(at(5, 3, 69), "Name                          No  Phone           City             St");
  });
  EXPECT_EQ(runTable(), "");
  ASSERT_TRUE(readDoctor(1));
  EXPECT_EQ(DOC.FIRST, "Ellen");
  EXPECT_EQ(DOC.LAST, "Hartwell");
  EXPECT_EQ(DOC.LICENCE, "L-4471");
  EXPECT_EQ(DOC.DDA_NO, "DDA-88");
  EXPECT_EQ(DOC.ADDRESS, "12 Main St");
  EXPECT_EQ(DOC.CITY, "Springfield");
  EXPECT_EQ(DOC.STATE, "IL");
  EXPECT_EQ(DOC.ZIP.raw(), 62701);
  EXPECT_EQ(DOC.ZIP4.raw(), 1234);
  EXPECT_EQ(DOC.PHONE.raw(), 2175550142);
  EXPECT_EQ(DOC.BLUE_CROSS, "BC-1");
  EXPECT_EQ(DOC.MEDICARE, "MC-2");
  EXPECT_EQ(DOC.INSURANCE, "OT-3");
}

// With no doctor on file the form opens by itself, and one F10 there leaves the table too, instead
// of showing an empty list.
TEST_F(Doctors, LeavingAnEmptyFileEmptyHandsBackToTheMenu) {
  io->key(Key::F10);
  EXPECT_EQ(runTable(), "KVT_MNU");
  EXPECT_EQ(loadingLine.substr(30, 17), "Loading MAIN MENU");
  // substr counts from 0 and screen columns from 1: the 17 letters fill columns 31 to 47, column
  // 48 is blank, and the dots start at column 49.
  EXPECT_EQ(loadingLine.substr(48, 3), "...");
  EXPECT_EQ(DOCTOR_DAT.records(), 0);
}

TEST_F(Doctors, F10AndEscHandBackToTheProgramThatStartedIt) {
  addDoctor({1, "Ellen", "Hartwell"});
  struct Case {
    Key key;
    std::string named;  // returnTo
    std::string target, line;
    // A screen column counted from 1, so the check below subtracts one: 49 becomes index 48. For
    // ACCOUNTS the 16 letters end at column 46 and the dots follow directly at 47.
    int dotsCol;
  } cases[] = {
      {Key::F10, "", "KVT_MNU", "Loading MAIN MENU", 49},
      {Key::Esc, "", "KVT_MNU", "Loading MAIN MENU", 49},
      {Key::F10, "KVT_ACC", "KVT_ACC", "Loading ACCOUNTS", 47},
      {Key::Esc, "KVT_ACC", "KVT_ACC", "Loading ACCOUNTS", 47},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target + (c.key == Key::Esc ? " on Esc" : " on F10"));
    // An empty returnTo leads to the main menu; a named program is handed back to instead. It is
    // set for each case because the table reads it when it leaves.
    returnTo = c.named;
    io->key(c.key);
    EXPECT_EQ(runTable(), c.target);
    EXPECT_EQ(loadingLine.substr(30, c.line.size()), c.line);
    EXPECT_EQ(loadingLine.substr(std::size_t(c.dotsCol - 1), 3), "...");
  }
}

TEST_F(Doctors, AFailedHandOverBringsTheTableBack) {
  addDoctor({1, "Ellen", "Hartwell"});
  // Makes the hook return an error text instead of throwing HandedOver, so control comes back to
  // the table as it does when a program cannot be started.
  installed = false;
  io->key(Key::F10).then([&] {
    // The message is 51 characters long, so centring it in 80 columns leaves 14 blanks before it.
    EXPECT_EQ(at(24, 1, 80).find("Cannot start KVT_MNU: not installed - Press any key"), 14u) << at(24, 1, 80);
  });
  io->key(Key::Enter).then([&] { EXPECT_EQ(at(7, 3, 14), "Hartwell Ellen"); });
  EXPECT_EQ(runTable(), "");
  // Exactly one attempt: the key that dismisses the message must not set off a second hand-over.
  EXPECT_EQ(tried, std::vector<std::string>{"KVT_MNU"});
}

TEST_F(Doctors, InsProposesTheLowestFreeNumber) {
  struct Case {
    std::vector<int> onFile;
    // The lowest gap is proposed, not the highest number plus one: with 1, 2, 4 and 7 on file it
    // is 03, and 04 only once 1 to 3 are all taken.
    const char* proposed;
  } cases[] = {{{2, 3}, "01"}, {{1, 2, 4, 7}, "03"}, {{1, 2, 3}, "04"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.proposed);
    // The file is made anew for each case, so that only the numbers listed in it count as taken.
    // It has to be closed before it is removed.
    DOCTOR_DAT.close();
    std::remove("DOCTOR.DAT");
    ASSERT_TRUE(DOCTOR_DAT.create());
    for (int id : c.onFile) addDoctor({id, "A", "Doctor" + std::to_string(id)});
    io->key(Key::Ins).then([&] { EXPECT_EQ(at(kNumberRow, kEntryCol, 2), c.proposed); });
    io->key(Key::F10);
    runTable();
  }
  // All of 1 to 99 taken: nothing to propose.
  for (int id = 4; id <= 99; ++id) addDoctor({id, "A", "Doctor" + std::to_string(id)});
  io->key(Key::Ins).then([&] { EXPECT_EQ(at(kNumberRow, kEntryCol, 2), "00"); });
  // With every number taken, typing over the 00 cannot help: 50 belongs to a doctor already, so F2
  // is refused and the cursor returns to the number.
  io->type("50").key(Key::F2).then([&] {
    EXPECT_EQ(at(kTitleRow, 26, 30), "    CREATES DUPLICATE KEY     ");
    EXPECT_TRUE(cursorAt(kNumberRow, kEntryCol));
  });
  io->key(Key::F10);
  runTable();
  EXPECT_EQ(DOCTOR_DAT.records(), 99);
}

TEST_F(Doctors, ANumberZeroOrAnotherDoctorsAndABlankLastNameAreRefused) {
  addDoctor({1, "Ellen", "Hartwell"});
  addDoctor({2, "Raymond", "Okafor"});
  struct Case {
    const char* what;
    // Doctors 1 and 2 are on file, so the form proposes 03. Typing a digit replaces that; a first
    // Enter accepts it, and two more pass the first name and reach the blank last name.
    std::vector<Key> keys;  // on the new doctor's form
    int row;                // where the cursor stays
    const char* title;      // the message line then
  } cases[] = {
      {"number 0", {keyOf('0'), Key::Enter}, kNumberRow, "     Doctor will be Added     "},
      {"another doctor's number", {keyOf('2'), Key::Enter}, kNumberRow, "    CREATES DUPLICATE KEY     "},
      {"a blank last name", {Key::Enter, Key::Enter, Key::Enter}, kLastRow, "     Doctor will be Added     "},
      {"a blank last name on F2", {Key::F2}, kLastRow, "     Doctor will be Added     "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int beeps = 0;
    // Counted after the form has opened, so that only beeps caused by the case's own keys can
    // raise it.
    io->key(Key::Ins).then([&] { beeps = io->beeps(); });
    for (Key k : c.keys) io->key(k);
    // The title shows the message line before the next key.
    io->key(Key::Right).then([&] {
      EXPECT_EQ(at(kTitleRow, 26, 30), c.title);
      EXPECT_EQ(screen().cursorRow(), c.row);
      EXPECT_GT(io->beeps(), beeps);
    });
    // The first F10 leaves the form and the second leaves the table, so no key is left over for
    // the next case.
    io->key(Key::F10).key(Key::F10);
    runTable();
    EXPECT_EQ(DOCTOR_DAT.records(), 2);
  }
}

TEST_F(Doctors, ANumberAboveNinetyNineOnFileIsRefusedAtTheSave) {
  // Written elsewhere: the byte holds more than the form's two digits.
  addDoctor({150, "Ellen", "Hartwell"});
  // A byte can hold 150, but the form's number field cannot, so even a save with nothing changed
  // is refused and the cursor goes to the number.
  io->key(Key::Enter).key(Key::F2).then([&] { EXPECT_TRUE(cursorAt(kNumberRow, kEntryCol)); });
  io->key(Key::F10).key(Key::F10);
  runTable();
  // The record must still be found under 150, neither cut to two digits nor lost.
  ASSERT_TRUE(readDoctor(150));
}

TEST_F(Doctors, AChangeIsSavedAndTheBarStaysOnTheDoctor) {
  addDoctor({1, "Ellen", "Hartwell", 0, "Springfield", "IL"});
  addDoctor({2, "Raymond", "Okafor", 0, "Decatur", "IL"});
  // The list is ordered by last name, so Okafor is the second row, one Down from Hartwell.
  io->key(Key::Down).key(Key::Enter).then([&] { EXPECT_EQ(at(kLastRow, kEntryCol, 6), "Okafor"); });
  // Number 02 to 05 (nothing names the doctor), the last name to Adeyemi.
  io->type("5").key(Key::Enter).key(Key::Enter).type("Adeyemi").key(Key::F2).then([&] {
    // Adeyemi now sorts before Hartwell, so the changed doctor moves to the first row and the
    // highlight must follow it there.
    EXPECT_EQ(at(7, 3, 32), "Adeyemi Raymond               05");
    EXPECT_EQ(screen().at(7, 2).attr, attrs::Highlight);
    EXPECT_EQ(at(8, 3, 14), "Hartwell Ellen");
  });
  EXPECT_EQ(runTable(), "");
  // Number 2 has to be gone: the change renumbers the same record and does not add a copy under 5.
  EXPECT_FALSE(readDoctor(2));
  ASSERT_TRUE(readDoctor(5));
  EXPECT_EQ(DOC.LAST, "Adeyemi");
  EXPECT_EQ(DOC.CITY, "Decatur");
}

TEST_F(Doctors, ADoctorNobodyNamesIsDeleted) {
  addDoctor({1, "Ellen", "Hartwell"});
  addDoctor({2, "Raymond", "Okafor"});
  io->key(Key::Del).then([&] { EXPECT_EQ(at(kTitleRow, 26, 30), "    Press Enter to Delete     "); });
  // The doctor below moves up into the deleted one's row.
  io->key(Key::Enter).then([&] { EXPECT_EQ(at(7, 3, 12), "Okafor Raymo"); });
  runTable();
  EXPECT_FALSE(readDoctor(1));
  EXPECT_TRUE(readDoctor(2));
}

// What names a doctor, and the row 24 text that says so.
struct Ties {
  bool transaction, journal;
  const char* named;
};
// The third entry checks that both causes are named in one message, not just the first one found.
const Ties kTies[] = {{true, false, "transactions"},
                      {false, true, "journal entries"},
                      {true, true, "transactions and journal entries"}};

TEST_F(Doctors, ADoctorThatTransactionsOrTheJournalNameIsNotDeleted) {
  for (const Ties& t : kTies) {
    SCOPED_TRACE(t.named);
    // All three files are rebuilt for each case; a payment left from the case before would tie the
    // doctor again and change the expected text.
    for (RecordFile* f : {&DOCTOR_DAT, &TRANSACT_DAT, &EXPENSE_DAT}) {
      f->close();
      std::remove(f->name().c_str());
      ASSERT_TRUE(f->create());
    }
    addDoctor({3, "Priya", "Natarajan"});
    addDoctor({4, "Raymond", "Okafor"});
    if (t.transaction) addTransaction(3);
    if (t.journal) addJournal(3);
    addTransaction(9, 2);  // another doctor's names not this one
    const std::string expected = std::string("Not deleted: ") + t.named + " name it - Press any key";
    io->key(Key::Del).then([&] {
      EXPECT_NE(at(24, 1, 80).find(expected), std::string::npos) << at(24, 1, 80);
      // The refusal comes before the delete form opens, so the user is not asked to confirm
      // something that cannot be done.
      EXPECT_EQ(at(kTitleRow, 26, 30).find("Delete"), std::string::npos);  // no form
    });
    io->key(Key::Enter).then([&] { EXPECT_EQ(at(7, 3, 15), "Natarajan Priya"); });
    // The doctor below, whom nothing names, goes.
    io->key(Key::Down).key(Key::Del).key(Key::Enter);
    runTable();
    EXPECT_TRUE(readDoctor(3));
    EXPECT_FALSE(readDoctor(4));
  }
}

TEST_F(Doctors, ANamedDoctorKeepsItsNumber) {
  for (const Ties& t : kTies) {
    SCOPED_TRACE(t.named);
    for (RecordFile* f : {&DOCTOR_DAT, &TRANSACT_DAT, &EXPENSE_DAT}) {
      f->close();
      std::remove(f->name().c_str());
      ASSERT_TRUE(f->create());
    }
    addDoctor({3, "Priya", "Natarajan"});
    if (t.transaction) addTransaction(3);
    if (t.journal) addJournal(3);
    const std::string expected = std::string("Number kept: ") + t.named + " name it - Press any key";
    // The refusal comes as soon as the number field is left, without waiting for F2.
    io->key(Key::Enter).type("7").key(Key::Enter).then([&] {
      EXPECT_NE(at(24, 1, 80).find(expected), std::string::npos) << at(24, 1, 80);
    });
    io->key(Key::Enter).then([&] {
      // The typed 7 is thrown away and the old number put back, with the cursor still on the
      // field, so the next Enter accepts 03.
      EXPECT_EQ(at(kNumberRow, kEntryCol, 2), "03");
      EXPECT_TRUE(cursorAt(kNumberRow, kEntryCol));
    });
    // The rest of the doctor still changes.
    io->key(Key::Enter).type("Pia").key(Key::F2);
    runTable();
    ASSERT_TRUE(readDoctor(3));
    EXPECT_EQ(DOC.FIRST, "Pia");
    EXPECT_FALSE(readDoctor(7));
  }
}

// Another station works on the same files through handles of its own.
struct Station {
  // The buffers are declared before the files bound to them, because members are initialised in
  // the order of declaration.
  Transact TRA2;
  RecordFile TRANSACT{TRA2};
  Doctor DOC2;
  RecordFile DOCTOR{DOC2};
  // Opens files that must already exist, so a Station is made in the test body, after SetUp has
  // opened the program's own handles.
  Station() {
    EXPECT_TRUE(TRANSACT.open());
    EXPECT_TRUE(DOCTOR.open());
  }
};

TEST_F(Doctors, APaymentPostedMeanwhileByAnotherStationStopsTheDelete) {
  addDoctor({3, "Priya", "Natarajan"});
  addDoctor({4, "Raymond", "Okafor"});
  Station other;
  // The doctor had no ties when Del was pressed, so the form opened. The payment arrives while it
  // waits, and only a second check at the confirming Enter can catch it.
  io->key(Key::Del).then([&] {
    EXPECT_EQ(at(kTitleRow, 26, 30), "    Press Enter to Delete     ");
    DoctorsTest::addTransaction(other.TRANSACT, other.TRA2, 3);
  });
  io->key(Key::Enter).then([&] {
    EXPECT_NE(at(24, 1, 80).find("Not deleted: transactions name it - Press any key"), std::string::npos)
        << at(24, 1, 80);
  });
  io->key(Key::Enter).then([&] { EXPECT_EQ(at(7, 3, 15), "Natarajan Priya"); });
  runTable();
  EXPECT_TRUE(readDoctor(3));
}

TEST_F(Doctors, APaymentPostedMeanwhileByAnotherStationStopsTheRenumbering) {
  addDoctor({3, "Priya", "Natarajan"});
  Station other;
  // Leaving the number field passes its check, since nothing names doctor 3 yet; the payment is
  // posted after that, so the save itself has to look again.
  io->key(Key::Enter).type("7").key(Key::Enter).then([&] {
    DoctorsTest::addTransaction(other.TRANSACT, other.TRA2, 3);
  });
  io->key(Key::F2).then([&] {
    EXPECT_NE(at(24, 1, 80).find("Number kept: transactions name it - Press any key"), std::string::npos)
        << at(24, 1, 80);
  });
  io->key(Key::Enter);
  runTable();
  EXPECT_TRUE(readDoctor(3));
  EXPECT_FALSE(readDoctor(7));
}

TEST_F(Doctors, AnotherStationsChangeIsShownAndNothingIsWritten) {
  const RecPtr p = addDoctor({1, "Ellen", "Hartwell", 0, "Springfield", "IL"});
  Station other;
  // "Eleanor" is typed but not yet saved when the other station changes the city of the same
  // record.
  io->key(Key::Enter).key(Key::Enter).type("Eleanor").key(Key::Enter).then([&] {
    ASSERT_TRUE(other.DOCTOR.hold());
    ASSERT_TRUE(other.DOCTOR.getByPointer(p));
    other.DOC2.CITY = "Chicago";
    ASSERT_TRUE(other.DOCTOR.put());
  });
  io->key(Key::F2).then([&] {
    EXPECT_EQ(at(kTitleRow, 26, 30), "  CHANGED BY ANOTHER STATION  ");
    EXPECT_EQ(at(kCityRow, kEntryCol, 11), "Chicago    ");
    // The form now shows the record as stored, so the typed first name is dropped. Reading eight
    // columns also proves that no letters of the longer "Eleanor" are left behind.
    EXPECT_EQ(at(kFirstRow, kEntryCol, 8), "Ellen   ");  // the other station's version
  });
  io->key(Key::F10);
  runTable();
  ASSERT_TRUE(readDoctor(1));
  EXPECT_EQ(DOC.FIRST, "Ellen");
  EXPECT_EQ(DOC.CITY, "Chicago");
}

// The store's fault shim wraps the files from before they are opened.
class DoctorsOnAFullDisk : public DoctorsTest {
 protected:
  // GoogleTest constructs the fixture before it calls SetUp, and SetUp is where the files are
  // opened; installing the shim there after openFiles would be too late.
  DoctorsOnAFullDisk() { testing::FaultyVfs::install(); }
};

TEST_F(DoctorsOnAFullDisk, ASaveThatFailsKeepsTheFormAndCanBeDoneAgain) {
  // Held in an optional so that callbacks can arm and lift the fault in the middle of the script;
  // it is declared out here because it has to outlive the callback that arms it.
  std::optional<testing::ArmedFault> full;
  io->key(Key::Enter).type("Ellen").key(Key::Enter).type("Hartwell").key(Key::Enter);
  // Armed after the typing and just before F2, so that the save is what meets the full disk.
  io->then([&] { full.emplace(testing::Fault::DiskFull); }).key(Key::F2);
  io->then([&] {
    EXPECT_NE(at(24, 1, 80).find("DOCTOR.DAT"), std::string::npos) << at(24, 1, 80);
    EXPECT_EQ(DOCTOR_DAT.records(), 0);
    // Lifted while the error message is still up, so that the next save can succeed.
    full.reset();
  });
  io->key(Key::Enter).then([&] {
    // Still the form, with what was typed, the cursor on its pause.
    EXPECT_EQ(at(kLastRow, kEntryCol, 8), "Hartwell");
    EXPECT_EQ(at(kFirstRow, kEntryCol, 5), "Ellen");
  });
  // The Enter before this one only dismissed the message; this one, on the form's pause, saves
  // again without anything being retyped.
  io->key(Key::Enter).then([&] { EXPECT_EQ(at(7, 3, 14), "Hartwell Ellen"); });
  runTable();
  ASSERT_TRUE(readDoctor(1));
  EXPECT_EQ(DOC.LAST, "Hartwell");
}

}  // namespace
}  // namespace kvt::doc
