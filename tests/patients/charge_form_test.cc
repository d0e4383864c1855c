// The patient's visits and charges (VIS_TBL) and the charge form (CHG_UPD): the
// list, a charge added with the values proposed from the procedure, the
// account's insurer and the day's free numbers, the form's refusals, changes
// and deletes of pending charges, billed ones refused, another station's
// change, a failed write keeping the form, and a charge billed by the real
// posting.
#include <optional>

#include "charges_fixture.h"
#include "shared/posting.h"
#include "testing/faulty_vfs.h"

namespace kvt::pat {
namespace {

using Charges = ChargesTest;

// Keys and `then` checks are only queued on io here; they play in order once VIS_TBL runs, so a
// check sees the screen as the keys queued before it left it. Anything queued after run() would
// come too late for that run.
TEST_F(Charges, ListsThePatientsTransactionsNewestFirstWithTheAccount) {
  addTransaction({day(2026, 11, 10), "C", 1, 8500, "*", "Office vis", 2});
  addTransaction({day(2026, 12, 1), "C", 2, 3250, "", "Rapid strp", 1});
  addTransaction({day(2026, 12, 1), "C", 1, 12000, "", "Chest xray", 3});
  addTransaction({day(2026, 12, 1), "P", 1, 2000, "", "Copay", 1});
  // The last 0 is the member: this charge gets PAT_ID 1112233330, while the current patient is
  // 1112233332 on the same account. Its date is the newest, so a list that went by account would
  // show it on row 11; instead row 11 holds the X-ray and row 15 stays blank.
  addTransaction({day(2026, 12, 5), "C", 1, 4400, "", "The guarantor's own", 1, 0});
  io->then([&] {
    EXPECT_EQ(at(1, 22, 35), "V I S I T S   A N D   C H A R G E S");
    EXPECT_EQ(at(3, 3, 40), "Patient : Adams, Cora                   ");
    EXPECT_EQ(at(3, 57, 22), "Pat No : 111-22-3333-2");
    EXPECT_EQ(at(4, 3, 40), "Account : Adams, Al                     ");
    EXPECT_EQ(at(4, 57, 20), "Acct No: 111-22-3333");
    EXPECT_EQ(at(5, 3, 25), "Insurer : Heartland Blue ");
    EXPECT_EQ(at(9, 5, 28), "Date    No Ty Dr Description");
    // Newest first; on one date by number, then type. Another member's are not listed.
    EXPECT_EQ(at(11, 4, 73), " 12/01/26 1 C  03 Chest xray                                     $120.00 ");
    EXPECT_EQ(at(12, 4, 73), " 12/01/26 1 P  01 Copay                                           $20.00 ");
    EXPECT_EQ(at(13, 4, 73), " 12/01/26 2 C  01 Rapid strp                                      $32.50 ");
    EXPECT_EQ(at(14, 4, 73), "*11/10/26 1 C  02 Office vis                                      $85.00 ");
    EXPECT_EQ(at(15, 4, 73), std::string(73, ' '));
    EXPECT_EQ(screen().at(11, 4).attr, attrs::Highlight);
    EXPECT_EQ(at(24, 54, 12), "F4 Superbill");
  });
  io->key(Key::F10);
  run(VIS_TBL);
}

TEST_F(Charges, AChargeGetsItsValuesProposedAndIsWrittenPending) {
  // Takes number 1 of today although it is billed already: the status plays no part in whether a
  // number is free, so the form has to propose 2.
  addTransaction({today(), "C", 1, 1000, "*", "Earlier today"});
  io->key(Key::Ins).then([&] {
    EXPECT_EQ(at(kDateRow, 27, 8), "12/22/26");  // today
    EXPECT_EQ(at(kTranRow, 27, 1), "2");         // number 1 is taken today
    EXPECT_EQ(at(kInsRow, 27, 20), "007 Heartland Blue  ");
  });
  // The two Enters accept the proposed date and number, and the doctor typed next leads on to the
  // procedure.
  io->key(Key::Enter).key(Key::Enter).type("2").key(Key::Enter).then([&] {
    EXPECT_EQ(at(kTitleRow, 26, 30), "     Charge will be Added     ");
    EXPECT_EQ(at(kDoctorRow, 27, 20), "02  Raymond Okafor  ");
    EXPECT_TRUE(cursorAt(kProcRow, kEntryCol));
  });
  io->type("87880").key(Key::Enter).then([&] {
    EXPECT_EQ(at(kProcRow, 27, 20), "87880    Rapid strp ");
    EXPECT_EQ(at(kAmountRow, 27, 10), "    $32.00");
    EXPECT_EQ(at(kDescrRow, 27, 10), "Rapid strp");
  });
  // The proposal is the user's to edit.
  io->key(Key::Enter).type("35.50").key(Key::Enter).key(Key::End).type(", second").key(Key::Enter);
  // The Enter before this one only leaves the description; this one saves. The new charge lands on
  // row 12, below today's number 1, and the bar moves to it.
  io->key(Key::Enter).then([&] {
    EXPECT_EQ(at(12, 4, 73), " 12/22/26 2 C  02 Rapid strp, second                              $35.50 ");
    EXPECT_EQ(screen().at(12, 4).attr, attrs::Highlight);
  });
  io->key(Key::F10);
  run(VIS_TBL);
  // Reads the record back from the file into TRA, so the checks below test what was written and
  // not what the form left in the buffer.
  ASSERT_TRUE(readCharge(today(), 2));
  EXPECT_EQ(TRA.ACCT_ID.raw(), kAcct);
  EXPECT_TRUE(TRA.STATUS.blank());
  EXPECT_EQ(TRA.DOC_ID, 2);
  EXPECT_EQ(TRA.INS_CODE, 7);
  EXPECT_EQ(TRA.AMOUNT.raw(), 3550);
  EXPECT_EQ(TRA.DESCR.trimmed(), "Rapid strp, second");
  EXPECT_EQ(acc::lastDoctor, 2);
}

TEST_F(Charges, APatientWithoutChargesChoosesHowTheFirstOneComes) {
  io->then([&] { EXPECT_EQ(at(24, 3, 55), "No charges yet   Ins Add     F4 Superbill      F10 Exit"); });
  io->type("x").then([&] { EXPECT_EQ(io->beeps(), 1); });
  io->key(Key::Ins).then([&] { EXPECT_EQ(at(kDateRow, 14, 12), "Date       :"); });
  io->key(Key::F10);  // nothing added: the table is left
  run(VIS_TBL);
  EXPECT_EQ(TRANSACT_DAT.records(), 0);
}

TEST_F(Charges, UnknownProceduresDoctorsAndInsurersOpenTheirListsAndNothingIsSavedWithout) {
  acc::lastDoctor = 1;
  addTransaction({day(2026, 1, 5), "C", 1, 100, "*", "Old"});
  // An unknown doctor: the doctor list; left without a pick, back on the doctor.
  io->key(Key::Ins).key(Key::Enter).key(Key::Enter).type("8").key(Key::Enter).then([&] {
    EXPECT_EQ(at(11, 17, 45), "No  Doctor name                    Home phone");
  });
  io->key(Key::F10).then([&] { EXPECT_TRUE(cursorAt(kDoctorRow, kEntryCol)); });
  io->type("3").key(Key::Enter);
  // An unknown procedure: the procedure list; left without a pick, back on the code.
  io->type("00000").key(Key::Enter).then([&] { EXPECT_EQ(at(7, 11, 10), "Procedure:"); });
  io->key(Key::F10).then([&] { EXPECT_TRUE(cursorAt(kProcRow, kEntryCol)); });
  // Picked from the list (by short name: Chest xray first): its values are proposed.
  io->type("0").key(Key::Enter).key(Key::Enter).then([&] {
    // The "0" is one more unknown code: the first Enter opens the list and the second picks its
    // first row. The procedure's whole-dollar charge of 120 then becomes the amount $120.00.
    EXPECT_EQ(at(kProcRow, 27, 20), "71046    Chest xray ");
    EXPECT_EQ(at(kAmountRow, 27, 10), "   $120.00");
  });
  // An unknown insurer: the companies' list.
  io->type("5").key(Key::Enter).then([&] { EXPECT_TRUE(shows("Company                        City")); });
  io->key(Key::F10).then([&] { EXPECT_TRUE(cursorAt(kInsRow, kEntryCol)); });
  // Insurer 0 is accepted as no insurer, where the unknown 5 opened the list. F2 saves straight
  // from this field, so the amount and description go to the file as proposed.
  io->type("0").key(Key::F2).then([&] { EXPECT_EQ(at(11, 4, 20), " 12/22/26 1 C  03 Ch"); });
  io->key(Key::F10);
  run(VIS_TBL);
  ASSERT_TRUE(readCharge(today(), 1));
  EXPECT_EQ(TRA.INS_CODE, 0);
  EXPECT_EQ(TRA.AMOUNT.raw(), 12000);
}

TEST_F(Charges, DatesOutsideTheRangeAreRefused) {
  addTransaction({day(2026, 1, 5), "C", 1, 100, "*", "Old"});
  const struct {
    const char* typed;
    // Among the two-digit years, 60 and 46 are accepted and 59 is not; a blank date is refused as
    // well.
    bool accepted;
  } typed[] = {{"12/31/59", false}, {"01/01/60", true}, {"        ", false}, {"12/31/46", true}};
  io->key(Key::Ins);
  for (const auto& c : typed) {
    // Both callbacks run long after this pass of the loop has ended, so the count they share lives
    // on the heap and each holds a copy of the pointer. The console's count of beeps keeps growing
    // over the test, so a refusal is measured as one more than the count taken just before typing.
    auto beeps = std::make_shared<int>(0);
    io->then([this, beeps] { *beeps = io->beeps(); });
    io->type(c.typed).key(Key::Enter).then([this, beeps, c] {
      EXPECT_EQ(io->beeps(), *beeps + (c.accepted ? 0 : 1)) << c.typed;
      EXPECT_TRUE(cursorAt(c.accepted ? kTranRow : kDateRow, kEntryCol)) << c.typed;
    });
    // An accepted date moves the cursor on to the number, so Up brings it back for the next case;
    // after a refusal it is still on the date.
    if (c.accepted) io->key(Key::Up);
  }
  io->key(Key::F10).key(Key::F10);
  run(VIS_TBL);
  EXPECT_EQ(TRANSACT_DAT.records(), 1);
}

TEST_F(Charges, TakenNumbersAreRefusedAndTheTenthChargeOfADayIsImpossible) {
  addTransaction({today(), "C", 1, 100, "", "One"});
  addTransaction({today(), "C", 2, 100, "*", "Two"});
  addTransaction({today(), "P", 3, 100, "", "A payment: another type"});
  acc::lastDoctor = 1;
  // 3 is free for a charge (the payment is another type); 1 is refused, the next free one proposed.
  io->key(Key::Ins).then([&] { EXPECT_EQ(at(kTranRow, 27, 1), "3"); });
  io->key(Key::Enter).type("1").key(Key::Enter).then([&] {
    // The message is centred: its 42 characters leave 38 of the 80 columns, 19 on either side, and
    // find counts from 0.
    EXPECT_EQ(at(24, 1, 80).find("Transaction already exists ... Press Enter"), 19u) << at(24, 1, 80);
  });
  io->key(Key::Enter).then([&] {
    EXPECT_EQ(at(kTranRow, 27, 1), "3");
    EXPECT_TRUE(cursorAt(kTranRow, kEntryCol));
  });
  io->key(Key::F10);
  // A day holding nine charges: the date is refused.
  io->then([&] {
    // Numbers 3 to 9 go in before 1 and 2, so the order in which the records were added differs
    // from the order of their numbers. Together they are the nine charges that fill the day.
    for (int n = 3; n <= 9; ++n) addTransaction({day(2026, 12, 20), "C", n, 100, "", "Full day"});
    addTransaction({day(2026, 12, 20), "C", 1, 100, "", "Full day"});
    addTransaction({day(2026, 12, 20), "C", 2, 100, "", "Full day"});
  });
  io->key(Key::Home).key(Key::Ins).type("12/20/26").key(Key::Enter).then([&] {
    EXPECT_NE(at(24, 1, 80).find("Nine charges on this date already ... Press Enter"), std::string::npos)
        << at(24, 1, 80);
  });
  io->key(Key::Enter).then([&] { EXPECT_TRUE(cursorAt(kDateRow, kEntryCol)); });
  io->key(Key::F10).key(Key::F10);
  run(VIS_TBL);
  // Three charges and payments of today plus the nine of the full day: neither of the abandoned
  // forms wrote a record.
  EXPECT_EQ(TRANSACT_DAT.records(), 12);
  // The result 0 means that no number is left on that day. Today 1 and 2 are taken by charges and
  // the payment's 3 does not count, which gives 3; with 4 as the last argument the search passes
  // over the free 3 and gives 4.
  EXPECT_EQ(firstFreeNumber(Decimal<13, 0>::fromRaw(kPatient), day(2026, 12, 20), 0), 0);
  EXPECT_EQ(firstFreeNumber(Decimal<13, 0>::fromRaw(kPatient), today(), 0), 3);
  EXPECT_EQ(firstFreeNumber(Decimal<13, 0>::fromRaw(kPatient), today(), 0, 4), 4);
}

TEST_F(Charges, APendingChargeIsChangedAndDeletedABilledOneIsRefused) {
  addTransaction({day(2026, 12, 1), "C", 1, 8500, "*", "Billed visit"});
  const RecPtr pending = addTransaction({day(2026, 11, 1), "C", 1, 3200, "", "Pending"});
  addTransaction({day(2026, 10, 1), "P", 1, 500, "", "A payment"});
  // The billed visit is the newest and so stands under the bar at the start. Neither changing nor
  // deleting it may open the form, which the second check sees by the missing date label.
  for (Key k : {Key::Enter, Key::Del}) {
    io->key(k).then([&] { EXPECT_EQ(at(24, 13, 26), "Transaction already billed"); });
    io->key(Key::Enter).then([&] { EXPECT_NE(at(kDateRow, 14, 12), "Date       :"); });
  }
  // From the billed visit of December, two rows down is the October payment; the pending charge
  // lies between them.
  io->key(Key::Down).key(Key::Down).key(Key::Enter).then([&] {
    EXPECT_NE(at(24, 1, 80).find("Payments and adjustments are changed in the accounts program"), std::string::npos);
  });
  io->key(Key::Enter);
  // The change: the procedure may stay blank; the amount and text are kept.
  io->key(Key::Up).key(Key::Enter).keys({Key::Enter, Key::Enter, Key::Enter, Key::Enter, Key::Enter});
  io->type("40").key(Key::F2).then(
      [&] { EXPECT_EQ(at(12, 4, 73), " 11/01/26 1 C  01 Pending                                         $40.00 "); });
  io->key(Key::Del).then([&] { EXPECT_EQ(at(kTitleRow, 26, 30), "    Press Enter to Delete     "); });
  // The first Del only shows the charge with the question; this Enter deletes it. The payment
  // below then moves up to row 12.
  io->key(Key::Enter).then([&] { EXPECT_EQ(at(12, 4, 20), " 10/01/26 1 P  01 A "); });
  io->key(Key::F10);
  run(VIS_TBL);
  EXPECT_EQ(TRANSACT_DAT.records(), 2);
  EXPECT_FALSE(TRANSACT_DAT.getByPointer(pending));
}

TEST_F(Charges, AnotherStationsChangeIsShownAndNotOverwritten) {
  const RecPtr p = addTransaction({day(2026, 11, 1), "C", 1, 3200, "", "Pending"});
  // A second RecordFile with a buffer of its own plays the other station: it works on the same
  // records without touching the program's TRA.
  Transact theirs;
  RecordFile other{theirs};
  ASSERT_TRUE(other.open());
  // The change is made while the form is open, after it has taken its copy of the charge and
  // before F2 saves. The other station follows the usual order: hold, read, change, put.
  io->key(Key::Enter).then([&] {
    ASSERT_TRUE(other.hold());
    ASSERT_TRUE(other.getByPointer(p));
    theirs.AMOUNT = Decimal<9, 2>::fromRaw(9900);
    ASSERT_TRUE(other.put());
  });
  // The 40 typed here is dropped: F2 writes nothing and the form shows the other station's $99.00
  // in its place. The first F10 below leaves the form, the second the table.
  io->keys({Key::Enter, Key::Enter, Key::Enter, Key::Enter, Key::Enter}).type("40").key(Key::F2).then([&] {
    EXPECT_EQ(at(kTitleRow, 26, 30), "  CHANGED BY ANOTHER STATION  ");
    EXPECT_EQ(at(kAmountRow, 27, 10), "    $99.00");
  });
  io->key(Key::F10).key(Key::F10);
  run(VIS_TBL);
  ASSERT_TRUE(TRANSACT_DAT.getByPointer(p));
  EXPECT_EQ(TRA.AMOUNT.raw(), 9900);
  // TearDown closes only the program's own files, so this one is closed here.
  other.close();
}

TEST_F(Charges, AChargeBilledByAnotherStationMeanwhileIsNotWritten) {
  const RecPtr p = addTransaction({day(2026, 11, 1), "C", 1, 3200, "", "Pending"});
  // The posting runs on the program's own open files while the form is up. When F2 comes, the
  // charge carries its "*", so the save is refused and the amount stays at 3200 cents.
  io->key(Key::Enter).then([&] {
    Posting posting({ACCOUNT_DAT, &PATIENT_DAT, TRANSACT_DAT, EXPENSE_DAT});
    EXPECT_EQ(posting.billOne(p).kind, BillResult::Billed);
  });
  io->keys({Key::Enter, Key::Enter, Key::Enter, Key::Enter, Key::Enter}).type("40").key(Key::F2).then([&] {
    EXPECT_EQ(at(24, 13, 26), "Transaction already billed");
  });
  io->key(Key::Enter).key(Key::F10);
  run(VIS_TBL);
  ASSERT_TRUE(TRANSACT_DAT.getByPointer(p));
  EXPECT_EQ(TRA.AMOUNT.raw(), 3200);
  EXPECT_EQ(TRA.STATUS, "*");
}

// A charge entered here, billed by the billing program's posting: the account's
// total gains its whole dollars, the visit is recorded, and the list shows it billed.
TEST_F(Charges, AChargeEnteredHereIsBilledIntoTheAccountsTotals) {
  PATIENT_DAT.clear();
  PAT.PAT_ID = Decimal<13, 0>::fromRaw(kPatient);
  ASSERT_TRUE(PATIENT_DAT.hold());
  ASSERT_TRUE(PATIENT_DAT.get(PAT_PAT_KEY));
  // Gives the posting an appointment to settle: billing today's charge must move this date to
  // LAST_APPT and set APPT_DATE to 0, as checked below.
  PAT.APPT_DATE = today();
  ASSERT_TRUE(PATIENT_DAT.put());
  addTransaction({day(2026, 1, 5), "C", 1, 100, "*", "Old"});
  io->key(Key::Ins).key(Key::Enter).key(Key::Enter).type("1").key(Key::Enter).type("99213").key(Key::Enter);
  io->key(Key::Enter).type("85.75").key(Key::F2);
  io->key(Key::F10);
  run(VIS_TBL);
  ASSERT_TRUE(readCharge(today(), 1));
  Posting posting({ACCOUNT_DAT, &PATIENT_DAT, TRANSACT_DAT, EXPENSE_DAT});
  // Relies on readCharge just above, which left TRANSACT_DAT on the new charge; another read in
  // between would make pointer() name a different record.
  ASSERT_EQ(posting.billOne(TRANSACT_DAT.pointer()).kind, BillResult::Billed);
  ACCOUNT_DAT.clear();
  ACC.ACCT_ID = Decimal<11, 0>::fromRaw(kAcct);
  ASSERT_TRUE(ACCOUNT_DAT.get(ACC_ACCT_KEY));
  // The 85.75 typed adds 85, not 86: the cents are dropped, not rounded. The old charge of $1.00
  // is not in the total, because the fixture added it as billed without any posting.
  EXPECT_EQ(ACC.CHARGES.raw(), 85);
  EXPECT_EQ(ACC.PAYMENTS.raw(), 0);
  PATIENT_DAT.clear();
  PAT.PAT_ID = Decimal<13, 0>::fromRaw(kPatient);
  ASSERT_TRUE(PATIENT_DAT.get(PAT_PAT_KEY));
  EXPECT_EQ(PAT.LAST_APPT, today());
  EXPECT_EQ(PAT.APPT_DATE, 0);
  EXPECT_EQ(EXPENSE_DAT.records(), 0);
  io->then([&] {
    EXPECT_EQ(at(5, 57, 22), "Balance:     $85.00   ");
    EXPECT_EQ(at(11, 4, 20), "*12/22/26 1 C  01 Of");
  });
  io->key(Key::Enter).then([&] { EXPECT_EQ(at(24, 13, 26), "Transaction already billed"); });
  io->key(Key::Enter).key(Key::F10);
  run(VIS_TBL);
}

class ChargesOnAFullDisk : public ChargesTest {
 protected:
  // Installed in the constructor because gtest runs it before SetUp, so the faulty layer is in
  // place when openFiles() opens the files.
  ChargesOnAFullDisk() { testing::FaultyVfs::install(); }
};

TEST_F(ChargesOnAFullDisk, ASaveThatFailsKeepsTheFormAndWhatWasTyped) {
  addTransaction({day(2026, 1, 5), "C", 1, 100, "*", "Old"});
  // An optional lets the queued steps decide when the fault exists: it is armed after the fields
  // are filled, just before the saving Enter, and lifted once the error shows. It is declared out
  // here so that it outlives each of these callbacks.
  std::optional<testing::ArmedFault> full;
  io->key(Key::Ins).key(Key::Enter).key(Key::Enter).type("1").key(Key::Enter).type("99213").key(Key::Enter);
  // Typing without End first replaces the proposed description instead of adding to it.
  io->key(Key::Enter).key(Key::Enter).type("Visit and talk").key(Key::Enter);
  io->then([&] { full.emplace(testing::Fault::DiskFull); }).key(Key::Enter);
  io->then([&] {
    EXPECT_NE(at(24, 1, 80).find("TRANSACT.DAT"), std::string::npos) << at(24, 1, 80);
    EXPECT_EQ(TRANSACT_DAT.records(), 1);
    full.reset();
  });
  // This Enter only answers the message. The next one saves the same form again with nothing
  // retyped, which works now that the fault is gone.
  io->key(Key::Enter).then([&] {
    EXPECT_EQ(at(kAmountRow, 27, 10), "    $85.00");
    EXPECT_EQ(at(kDescrRow, 27, 14), "Visit and talk");
  });
  io->key(Key::Enter).then([&] { EXPECT_EQ(at(11, 4, 31), " 12/22/26 1 C  01 Visit and tal"); });
  io->key(Key::F10);
  run(VIS_TBL);
  // The old charge and the one from the second attempt: the failed save left no record behind.
  EXPECT_EQ(TRANSACT_DAT.records(), 2);
}

}  // namespace
}  // namespace kvt::pat
