// The patient form: a patient added through every field, the account picked
// from the accounts or made there, the member digit proposed and an account of
// ten members refused, habit and allergy codes picked from their lists, the
// account and member kept while transactions name the patient and changed with
// the patient number when none do, and a delete or renumbering refused when
// another station adds a transaction meanwhile.
#include "patients_fixture.h"
#include "runtime/base/date.h"
#include "testing/faulty_vfs.h"

namespace kvt::pat {
namespace {

using PatientForm = PatientsTest;

// Dereferences the result of dayNumber without checking it, so pass only dates that exist in the
// calendar.
Date day(int y, int m, int d) { return *dayNumber(y, m, d); }

// Enter on each field from the current one, n times.
void enters(Headless& io, int n) {
  // The keys are only queued here and the form reads them once runForm starts. A check that
  // belongs between two keys must therefore be queued as well, with then().
  for (int i = 0; i < n; ++i) io.key(Key::Enter);
}

// The fields before Habit 1 (Account to the referrer's address).
constexpr int kBeforeHabits = 18;

TEST_F(PatientForm, APatientTypedIntoEveryFieldIsAddedWithTheNextMemberOfItsAccount) {
  addAccount(123456789, "Quinn", "Mary", "12 Elm St", "Auburn");
  // Takes number 1234567890 (account * 10 + member), so the form has to propose member 1 for Tom.
  addPatient({123456789, 0, "Quinn", "Mary"});
  addDefinition("B", "SMOKE", "Smokes a pack a day");
  addDefinition("G", "PEN", "Penicillin");
  addDefinition("M", "ASA", "Aspirin");
  // addPatient leaves Mary's record in PAT, the buffer the form works on; clearing it makes the
  // add start from an empty patient.
  PATIENT_DAT.clear();
  io->type("123456789").key(Key::Enter).then([&] {
    EXPECT_EQ(at(3, 30, 11), "Quinn, Mary");
    EXPECT_EQ(at(4, 17, 1), "1");  // member 0 is taken
    EXPECT_EQ(at(4, 43, 13), "123-45-6789-1");
    EXPECT_EQ(at(7, 17, 9), "12 Elm St");  // the account's address, proposed
    EXPECT_EQ(at(5, 17, 5), "     ");      // names only for the guarantor
  });
  // The first Enter accepts the proposed member 1. No Enter follows "m": the one-character field
  // is full and moves on by itself, so an Enter here would skip the birth date.
  io->key(Key::Enter).type("Quinn").key(Key::Enter).type("Tom").key(Key::Enter).type("m");
  io->type("5/4/1990").key(Key::Enter);
  enters(*io, 6);  // address, city, state, zip, zip extension, home phone as proposed
  io->type("3125550199").key(Key::Enter).type("Acme").key(Key::Enter).type("Ann Quinn").key(Key::Enter);
  io->type("2175550111").key(Key::Enter).type("Dr. Stone").key(Key::Enter).type("4 Oak Ave").key(Key::Enter);
  // The two bare Enters pass rows 15 and 16 and leave those habits blank, which puts PEN on row 17
  // and ASA on row 18.
  io->type("SMOKE").key(Key::Enter).key(Key::Enter).key(Key::Enter).type("PEN").key(Key::Enter);
  io->type("ASA").key(Key::Enter).type("1/15/27").key(Key::Enter).type("Diabetes").key(Key::Enter);
  io->type("Allergic to cats").key(Key::Tab).then([&] {
    EXPECT_EQ(title(), centred("Patient will be Added"));
    EXPECT_EQ(at(6, 53, 10), " 5/04/1990");
    EXPECT_EQ(at(14, 27, 19), "Smokes a pack a day");
    EXPECT_EQ(at(15, 27, 5), "     ");
    EXPECT_EQ(at(17, 27, 10), "Penicillin");
    EXPECT_EQ(at(18, 27, 7), "Aspirin");
  });
  // No F2 is sent in this test: this last Enter is what saves the patient.
  io->key(Key::Enter);
  runForm(kRequestAdd);
  EXPECT_EQ(requestCode, kRequestDone);
  // onFile reads the record back into PAT, so the checks below see what was written and not what
  // the form left in the buffer. The number is 123456789 * 10 + 1.
  ASSERT_TRUE(onFile(1234567891));
  EXPECT_EQ(PAT.ACCT_ID.raw(), 123456789);
  EXPECT_EQ(PAT.LAST.trimmed(), "Quinn");
  EXPECT_EQ(PAT.FIRST.trimmed(), "Tom");
  EXPECT_EQ(PAT.SEX.str(), "M");
  EXPECT_EQ(PAT.DOB, day(1990, 5, 4));
  EXPECT_EQ(PAT.ADDRESS.trimmed(), "12 Elm St");
  EXPECT_EQ(PAT.CITY.trimmed(), "Auburn");
  // State, zip and home phone were never typed: they are the values addAccount gives each account,
  // accepted with the six Enters.
  EXPECT_EQ(PAT.STATE.str(), "IL");
  EXPECT_EQ(PAT.ZIP, 62701);
  EXPECT_EQ(PAT.PHON_HOME.raw(), 2175550100);
  EXPECT_EQ(PAT.PHON_WORK.raw(), 3125550199);
  EXPECT_EQ(PAT.EMPLOYMENT.trimmed(), "Acme");
  EXPECT_EQ(PAT.RELATIVE.trimmed(), "Ann Quinn");
  EXPECT_EQ(PAT.PHON_REL.raw(), 2175550111);
  EXPECT_EQ(PAT.REFER_NAME.trimmed(), "Dr. Stone");
  EXPECT_EQ(PAT.REFER_ADDR.trimmed(), "4 Oak Ave");
  EXPECT_EQ(PAT.HABIT1.trimmed(), "SMOKE");
  EXPECT_TRUE(PAT.HABIT2.blank());
  EXPECT_EQ(PAT.ALERGY_GEN.trimmed(), "PEN");
  EXPECT_EQ(PAT.ALERGY_MED.trimmed(), "ASA");
  // The two-digit year 27 is taken as 2027 for an appointment, while a birth date typed with the
  // year 40 becomes 1940.
  EXPECT_EQ(PAT.APPT_DATE, day(2027, 1, 15));
  EXPECT_EQ(PAT.FAMILY.trimmed(), "Diabetes");
  EXPECT_EQ(PAT.OBSERV.trimmed(), "Allergic to cats");
}

TEST_F(PatientForm, AnAccountNotOnFileIsPickedFromTheAccountsByName) {
  addAccount(111111111, "Adams", "Al");
  addAccount(222222222, "Smith", "Sue", "9 Pine Rd", "Salem");
  PATIENT_DAT.clear();
  // Enter on an empty account field opens the list of accounts, sorted by name: Adams on row 10,
  // Smith on row 11.
  io->key(Key::Enter).then([&] {
    EXPECT_EQ(at(7, 12, 13), "Account Name:");
    EXPECT_EQ(at(10, 12, 9), "Adams, Al");
    EXPECT_EQ(at(11, 43, 11), "222-22-2222");
  });
  // "Sm" moves the bar to Smith and Enter picks it. The account has no patients yet, so member 0
  // is proposed along with the account's own names.
  io->type("Sm").key(Key::Enter).then([&] {
    EXPECT_EQ(at(3, 17, 11), "222-22-2222");
    EXPECT_EQ(at(4, 17, 1), "0");  // the account's first patient: its guarantor
    EXPECT_EQ(at(5, 17, 5), "Smith");
    EXPECT_EQ(at(5, 53, 3), "Sue");
    EXPECT_EQ(at(7, 17, 9), "9 Pine Rd");
  });
  io->key(Key::F2);
  runForm(kRequestAdd);
  EXPECT_EQ(requestCode, kRequestDone);
  ASSERT_TRUE(onFile(2222222220));
  EXPECT_EQ(PAT.ACCT_ID.raw(), 222222222);
  // The sex was not typed either: addAccount stores F, and the form copies it for the guarantor
  // along with the names.
  EXPECT_EQ(PAT.SEX.str(), "F");
}

TEST_F(PatientForm, LeavingTheAccountsWithoutAPickKeepsTheCursorOnTheAccount) {
  addAccount(111111111, "Adams", "Al");
  PATIENT_DAT.clear();
  // The first F10 closes only the list, which the unknown number 999999999 opened; the second one,
  // queued below, leaves the form.
  io->type("999999999").key(Key::Enter).key(Key::F10).then([&] { EXPECT_TRUE(cursorAt(3, 17)); });
  io->key(Key::F10);
  runForm(kRequestAdd);
  // Leaving without a save keeps the request code that runForm set; kRequestDone would mean that
  // the patient was written.
  EXPECT_EQ(requestCode, kRequestAdd);
  EXPECT_EQ(PATIENT_DAT.records(), 0);
}

TEST_F(PatientForm, InsInTheAccountsMakesAnAccountThroughTheAccountForm) {
  INSURCO_DAT.clear();
  INS.CODE = 0;
  INS.NAME = "Self Pay";
  ASSERT_TRUE(INSURCO_DAT.add());
  addAccount(111111111, "Adams", "Al");
  PATIENT_DAT.clear();
  // The account form asks for the first name before the last, the reverse of the patient form: Zed
  // is the first name, and Young shows up as the patient's last name.
  io->key(Key::Enter).key(Key::Ins).type("Zed").then([&] {
    EXPECT_EQ(at(6, 26, 30), centred("Account will be Added"));
  });
  io->key(Key::Enter).type("Young").key(Key::Enter).type("m").type("987654321").key(Key::F2);
  // Young sorts after Adams, so the new account is on the second line, row 11, and the next Enter
  // picks it without moving the bar.
  io->then([&] { EXPECT_EQ(screen().at(11, 11).attr, attrs::Highlight); });  // the bar on the new account
  io->key(Key::Enter).then([&] {
    EXPECT_EQ(at(3, 17, 11), "987-65-4321");
    EXPECT_EQ(at(5, 17, 5), "Young");
  });
  io->key(Key::F2);
  runForm(kRequestAdd);
  ACCOUNT_DAT.clear();
  ACC.ACCT_ID = Decimal<11, 0>::fromRaw(987654321);
  EXPECT_TRUE(ACCOUNT_DAT.get(ACC_ACCT_KEY));
  EXPECT_TRUE(onFile(9876543210));
}

TEST_F(PatientForm, AnAccountOfTenMembersIsRefusedWithAMessage) {
  addAccount(111111111, "Adams", "Al");
  // The member is the last digit of the patient number, so members 0 to 9 use up every number the
  // account can have.
  for (int m = 0; m < 10; ++m) addPatient({111111111, m, "Adams", "Kid"});
  PATIENT_DAT.clear();
  int beeps = 0;
  // Read inside then(), because the count has to be taken while the form runs, just before the
  // refused account is typed.
  io->then([&] { beeps = io->beeps(); });
  io->type("111111111").key(Key::Enter).then([&] {
    EXPECT_NE(at(24, 1, 80).find("This account has ten members: pick another account - Press any key"),
              std::string::npos);
  });
  io->key(Key::Enter).then([&] {
    EXPECT_TRUE(cursorAt(3, 17));
    EXPECT_GE(io->beeps(), beeps + 1);
  });
  io->key(Key::F10);
  runForm(kRequestAdd);
  EXPECT_EQ(PATIENT_DAT.records(), 10);
}

TEST_F(PatientForm, AnUnknownHabitOrAllergyCodeOpensItsListAndTakesThePick) {
  addAccount(111111111, "Adams", "Al");
  addPatient({111111111, 0, "Adams", "Al"});
  addDefinition("B", "ALC", "Drinks alcohol");
  addDefinition("B", "SMOKE", "Smokes");
  addDefinition("M", "ALC", "Alcohol swabs");
  // Loads the patient into PAT, the record that a change request edits.
  ASSERT_TRUE(onFile(1111111110));
  enters(*io, kBeforeHabits);
  io->type("XX").key(Key::Enter).then([&] {
    EXPECT_EQ(at(7, 21, 6), "Habits");
    EXPECT_EQ(at(11, 21, 3), "ALC");
  });
  // The list is in code order, so Down goes from ALC to SMOKE. The pick replaces the typed XX and
  // the cursor moves on to the second habit.
  io->key(Key::Down).key(Key::Enter).then([&] {
    EXPECT_EQ(at(14, 17, 8), "SMOKE   ");
    EXPECT_EQ(at(14, 27, 6), "Smokes");
    EXPECT_TRUE(cursorAt(15, 17));
  });
  // A code of another list is not this list's: the medication allergy ALC is no habit.
  io->type("ALC").key(Key::Enter).then([&] { EXPECT_EQ(at(15, 27, 14), "Drinks alcohol"); });
  // The two bare Enters pass the third habit and the general allergy, so NOPE is typed into the
  // medication allergy on row 18.
  io->key(Key::Enter).key(Key::Enter).type("NOPE").key(Key::Enter).then([&] {
    EXPECT_EQ(at(7, 21, 11), "Med Allergy");
  });
  io->key(Key::F10).then([&] { EXPECT_TRUE(cursorAt(18, 17)); });  // no pick: the cursor stays
  io->type("ALC").key(Key::F2);
  runForm(kRequestChange);
  EXPECT_EQ(requestCode, kRequestDone);
  ASSERT_TRUE(onFile(1111111110));
  EXPECT_EQ(PAT.HABIT1.trimmed(), "SMOKE");
  EXPECT_EQ(PAT.HABIT2.trimmed(), "ALC");
  EXPECT_EQ(PAT.ALERGY_MED.trimmed(), "ALC");
}

TEST_F(PatientForm, APatientThatTransactionsNameKeepsItsAccountAndMember) {
  addAccount(111111111, "Adams", "Al");
  addAccount(222222222, "Brown", "Bo");
  addPatient({111111111, 1, "Adams", "Cy"});
  // The charge carries this patient's number, and that is what locks the account and member.
  addCharge(1111111111, day(2026, 12, 1));
  ASSERT_TRUE(onFile(1111111111));
  const char* kTold = "The patient has transactions: its account and member stay - Press any key";
  io->type("222222222").key(Key::Enter).then([&] { EXPECT_NE(at(24, 1, 80).find(kTold), std::string::npos); });
  // Enter dismisses the message; the refused account is replaced by the one on file and the cursor
  // stays on the field.
  io->key(Key::Enter).then([&] {
    EXPECT_EQ(at(3, 17, 11), "111-11-1111");
    EXPECT_TRUE(cursorAt(3, 17));
  });
  io->key(Key::Enter).type("5").key(Key::Enter).then([&] { EXPECT_NE(at(24, 1, 80).find(kTold), std::string::npos); });
  io->key(Key::Enter).then([&] { EXPECT_EQ(at(4, 17, 1), "1"); });
  io->type("Cyrus").key(Key::F2);  // still on Member: "Cyrus" is no digit
  io->key(Key::F10);
  runForm(kRequestChange);
  ASSERT_TRUE(onFile(1111111111));
  EXPECT_EQ(PAT.FIRST.trimmed(), "Cy");
  EXPECT_EQ(PATIENT_DAT.records(), 1);
}

TEST_F(PatientForm, WithoutTransactionsTheAccountChangesAndThePatientNumberWithIt) {
  addAccount(111111111, "Adams", "Al");
  addAccount(222222222, "Brown", "Bo");
  addPatient({111111111, 1, "Adams", "Cy"});
  addPatient({222222222, 0, "Brown", "Bo"});
  // With members 0 and 2 taken, the digit proposed for the moved patient is the gap, 1, and not
  // the next after the highest.
  addPatient({222222222, 2, "Brown", "Di"});
  ASSERT_TRUE(onFile(1111111111));
  io->type("222222222").key(Key::Enter).then([&] { EXPECT_EQ(at(4, 17, 1), "1"); });  // the lowest free digit
  // Member 2 would give 2222222222, which is Di's number, so the field refuses it before any save.
  io->type("2").key(Key::Enter).then([&] {
    EXPECT_EQ(title(), centred("CREATES DUPLICATE KEY"));
    EXPECT_TRUE(cursorAt(4, 17));
  });
  io->type("3").key(Key::F2);
  runForm(kRequestChange);
  EXPECT_EQ(requestCode, kRequestDone);
  EXPECT_FALSE(onFile(1111111111));
  ASSERT_TRUE(onFile(2222222223));
  EXPECT_EQ(PAT.ACCT_ID.raw(), 222222222);
  EXPECT_EQ(PAT.FIRST.trimmed(), "Cy");
  // Still three records: the patient was renumbered in place, with no copy left under the old
  // number.
  EXPECT_EQ(PATIENT_DAT.records(), 3);
}

TEST_F(PatientForm, ARenumberingIsRefusedWhenAnotherStationAddsATransactionMeanwhile) {
  addAccount(111111111, "Adams", "Al");
  addPatient({111111111, 1, "Adams", "Cy"});
  ASSERT_TRUE(onFile(1111111111));
  // Member 4 passes its own check, as no transaction exists yet; the charge is added only after
  // that and before F2.
  io->key(Key::Enter).type("4").key(Key::Enter).then([&] { addCharge(1111111111, day(2026, 12, 2)); });
  // The save checks the member again: the patient now has a transaction.
  io->key(Key::F2).then([&] {
    EXPECT_NE(at(24, 1, 80).find("The patient has transactions: its account and member stay - Press any key"),
              std::string::npos);
  });
  io->key(Key::Enter).then([&] {
    EXPECT_EQ(at(4, 17, 1), "1");
    EXPECT_TRUE(cursorAt(4, 17));
  });
  io->key(Key::F10);
  runForm(kRequestChange);
  // The request is still open, since neither the refused save nor F10 completed it.
  EXPECT_EQ(requestCode, kRequestChange);
  EXPECT_TRUE(onFile(1111111111));
  EXPECT_FALSE(onFile(1111111114));
}

TEST_F(PatientForm, ADeleteIsRefusedWhenAnotherStationAddsATransactionMeanwhile) {
  addAccount(111111111, "Adams", "Al");
  addPatient({111111111, 1, "Adams", "Cy"});
  ASSERT_TRUE(onFile(1111111111));
  // The charge is added once the form already shows its delete prompt, so only a check made after
  // the confirming Enter can find it.
  io->then([&] {
    EXPECT_EQ(title(), centred("Press Enter to Delete"));
    addCharge(1111111111, day(2026, 12, 2));
  });
  io->key(Key::Enter).then([&] {
    EXPECT_NE(at(24, 1, 80).find("Not deleted: the patient has transactions - Press any key"), std::string::npos);
  });
  io->key(Key::Enter);
  runForm(kRequestDelete);
  EXPECT_EQ(requestCode, kRequestDelete);
  EXPECT_TRUE(onFile(1111111111));
}

TEST_F(PatientForm, AChangeByAnotherStationIsShownAndNotOverwritten) {
  addAccount(111111111, "Adams", "Al");
  addPatient({111111111, 1, "Adams", "Cy"});
  Patient theirs;
  // A second RecordFile with its own buffer, so the other station's write leaves PAT and the
  // form's copy untouched.
  RecordFile other(theirs);
  ASSERT_TRUE(other.open());
  // PAT must be loaded before the other station writes; otherwise the form would start from the
  // new version and find no conflict.
  ASSERT_TRUE(onFile(1111111111));
  io->then([&] {
    theirs.PAT_ID = Decimal<13, 0>::fromRaw(1111111111);
    ASSERT_TRUE(other.get(PAT_PAT_KEY));
    theirs.FAMILY = "Asthma";
    ASSERT_TRUE(other.put());
  });
  enters(*io, 3);
  // The save is refused and the form shows the record now on file: Asthma appears and the typed
  // Cyril gives way to Cy.
  io->type("Cyril").key(Key::F2).then([&] {
    EXPECT_EQ(title(), centred("CHANGED BY ANOTHER STATION"));
    EXPECT_EQ(at(19, 17, 6), "Asthma");
    EXPECT_EQ(at(5, 53, 5), "Cy   ");
  });
  io->key(Key::F10);
  runForm(kRequestChange);
  other.close();
  ASSERT_TRUE(onFile(1111111111));
  EXPECT_EQ(PAT.FIRST.trimmed(), "Cy");
  EXPECT_EQ(PAT.FAMILY.trimmed(), "Asthma");
}

TEST_F(PatientForm, ABirthDateIsNeverInTheFutureAndShowsItsFourDigitYear) {
  addAccount(111111111, "Adams", "Al");
  addPatient({111111111, 0, "Adams", "Al"});
  ASSERT_TRUE(onFile(1111111110));
  // Passes account, member, last name, first name and sex, which leaves the cursor on the birth
  // date.
  enters(*io, 5);
  int beeps = 0;
  io->then([&] { beeps = io->beeps(); });
  // The check needs a date later than today; it is refused with one beep and the cursor stays on
  // the field.
  io->type("1/1/2030").key(Key::Enter).then([&] {
    EXPECT_EQ(io->beeps(), beeps + 1);
    EXPECT_TRUE(cursorAt(6, 53));
  });
  // The year 40 read as 2040 would lie in the future, so it is taken as 1940 and shown with four
  // digits.
  io->type("12/31/40").key(Key::Enter).then([&] { EXPECT_EQ(at(6, 53, 10), "12/31/1940"); });
  io->key(Key::F2);
  runForm(kRequestChange);
  ASSERT_TRUE(onFile(1111111110));
  EXPECT_EQ(PAT.DOB, day(1940, 12, 31));
}

}  // namespace
}  // namespace kvt::pat

namespace kvt::pat {
namespace {

// The files opened through the fault-injecting VFS.
class FailingPatientForm : public PatientsTest {
 protected:
  void SetUp() override {
    testing::FaultyVfs::install();  // before the files are opened
    PatientsTest::SetUp();
  }
  void TearDown() override {
    // Disarmed before the base class closes the files, so that a fault still armed after a failed
    // check cannot hit those closes.
    testing::FaultyVfs::install().disarm();
    PatientsTest::TearDown();
  }
};

TEST_F(FailingPatientForm, AFailedWriteKeepsTheFormWithWhatWasTypedAndASecondSaveWritesIt) {
  testing::FaultyVfs& vfs = testing::FaultyVfs::install();
  addAccount(111111111, "Adams", "Al");
  addPatient({111111111, 1, "Adams", "Cy"});
  ASSERT_TRUE(onFile(1111111111));
  enters(*io, 3);
  // Armed only after the setup has written its records and the name is typed, so the fault meets
  // the save alone.
  io->type("Cyril").then([&] { vfs.arm(testing::Fault::DiskFull, 0); });
  io->key(Key::F2).then([&] {
    // Proves that the save really ran into the fault; the disk is then restored within the same
    // step, before the second F2.
    EXPECT_GT(vfs.faults(), 0);
    vfs.disarm();
    EXPECT_NE(at(24, 1, 80).find("PATIENT.DAT"), std::string::npos) << at(24, 1, 80);
  });
  io->key(Key::Enter).then([&] {
    EXPECT_EQ(at(5, 53, 5), "Cyril");  // what was typed stays
    EXPECT_EQ(at(4, 43, 13), "111-11-1111-1");
  });
  io->key(Key::F2);
  runForm(kRequestChange);
  EXPECT_EQ(requestCode, kRequestDone);
  ASSERT_TRUE(onFile(1111111111));
  EXPECT_EQ(PAT.FIRST.trimmed(), "Cyril");
}

}  // namespace
}  // namespace kvt::pat
