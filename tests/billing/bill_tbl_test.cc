// The pending table: its lines and count, F3 and F5, the ways out, and what the
// user is told when a transaction cannot be billed.
#include <filesystem>
#include <string>

#include "billing_fixture.h"
#include "runtime/base/date.h"
#include "testing/temp_dir.h"

namespace kvt::bil {
namespace {

// The result of dayNumber is dereferenced unchecked, so pass real calendar dates only.
Date day(int y, int m, int d) { return *dayNumber(y, m, d); }

using Table = BillingTest;

TEST_F(Table, LinesInAccountAndDateOrderWithTheirColumns) {
  // Accounts and transactions are added out of order on purpose, so a list in record order would
  // fail.
  addAccount(222334444, "Quinn", "Mary");
  addAccount(111223333, "Abercrombie-Smyt", "Christopher");
  // The amounts are in cents: a payment of 1050 shows as $10.50, while a charge of 123456 shows as
  // $1,234, its cents cut off.
  addTransaction({222334444, 1, day(2026, 3, 9), "P", 1050});
  addTransaction({222334444, 0, day(2026, 3, 2), "A", 500});
  addTransaction({111223333, 0, day(2026, 1, 5), "C", 123456});
  addTransaction({999887777, 0, day(2026, 2, 1), "C", 7000});       // an account that is not there
  addTransaction({111223333, 0, day(2025, 12, 1), "C", 100, "*"});  // billed: not listed
  // The checks are queued here and run inside runTable, once the table is on the screen and asks
  // for input.
  io->then([&] {
    EXPECT_EQ(at(1, 18, 47), "B I L L I N G   P E N D I N G   A C C O U N T S");
    EXPECT_EQ(at(3, 3, 72), "Account Name                   SS No       Date        Charges  Payments");
    // Four of the five: the transaction without an account counts, the billed one does not.
    EXPECT_EQ(at(22, 53, 26), "Pending Transactions:    4");
    // Name, number, the long date, whole dollars of a charge, payments with
    // cents and "CR" for an adjustment; a missing account shows blank.
    EXPECT_EQ(at(5, 3, 76), "Abercrombie-Smyt, Christopher  111-22-3333 Jan  5,2026   $1,234             ");
    EXPECT_EQ(at(6, 3, 76), "Quinn, Mary                    222-33-4444 Mar  2,2026              $5.00 CR");
    EXPECT_EQ(at(7, 3, 76), "Quinn, Mary                    222-33-4444 Mar  9,2026             $10.50   ");
    EXPECT_EQ(at(8, 3, 76), "                                           Feb  1,2026      $70             ");
    EXPECT_EQ(at(9, 3, 76), std::string(76, ' '));
    EXPECT_EQ(screen().at(5, 2).attr, attrs::Highlight);  // the bar over columns 2 to 79
    EXPECT_EQ(screen().at(5, 79).attr, attrs::Highlight);
    EXPECT_EQ(screen().at(6, 33).attr, (Attr{Color::Black, Color::LightGrey}));  // a separator column
  });
  EXPECT_EQ(runTable(), "");
}

TEST_F(Table, F3BillsTheHighlightedLineAndTheLastOneEndsWithNothingToBill) {
  const RecPtr acc = addAccount(111223333, "Baker", "Ann");
  addPatient(111223333, 0, day(2026, 4, 1));
  addTransaction({111223333, 0, day(2026, 4, 1), "C", 2500});
  addTransaction({111223333, 0, day(2026, 4, 2), "P", 1000});
  const int beeps = io->beeps();
  // Down moves the bar to the payment of April 2, so F3 bills that one and the charge of April 1
  // remains on the first row.
  io->key(Key::Down).key(Key::F3).then([&] {
    EXPECT_EQ(at(22, 75, 4), "   1");
    EXPECT_EQ(at(5, 46, 11), "Apr  1,2026");
    EXPECT_EQ(at(6, 3, 76), std::string(76, ' '));
    EXPECT_EQ(io->beeps(), beeps + 1);
    EXPECT_EQ(account(acc).PAYMENTS.raw(), 1000);
  });
  io->key(Key::F3).then([&] {
    EXPECT_EQ(at(24, 16, 51), "NO PENDING ACCOUNTS   Press any key to continue ...");
    EXPECT_TRUE(screen().at(24, 64).attr.blink());
    EXPECT_EQ(at(22, 75, 4), "   0");
  });
  io->key(Key::Enter);
  EXPECT_EQ(runTable(), "KVT_MNU");
  // The three files are closed for the hand-over.
  EXPECT_FALSE(PATIENT_DAT.isOpen());
  EXPECT_FALSE(ACCOUNT_DAT.isOpen());
  EXPECT_FALSE(TRANSACT_DAT.isOpen());
  EXPECT_TRUE(EXPENSE_DAT.isOpen());
  // The hand-over closed the account file, so it is opened again before the record is read.
  ASSERT_TRUE(ACCOUNT_DAT.open());
  // Charges are kept in whole dollars and payments in cents: the charge of 2500 adds 25, where the
  // payment of 1000 added 1000.
  EXPECT_EQ(account(acc).CHARGES.raw(), 25);
  EXPECT_BOOKS_AGREE();
}

TEST_F(Table, F5BillsEverythingAndTellsWhatCouldNotBeBilled) {
  addAccount(111223333, "Baker", "Ann");
  for (int i = 1; i <= 20; ++i) addTransaction({111223333, 0, day(2026, 5, i), "P", 100 * i});
  // 10000000 cents is 100,000.00, just over the limit of 99,999.99. It must not keep the twenty
  // good payments from being billed.
  addTransaction({111223333, 1, day(2026, 5, 1), "P", 10000000});  // beyond the journal
  io->key(Key::F5).then(
      [&] { EXPECT_EQ(at(24, 7, 74), "1 not billed: amount above 99,999.99 (journal limit) - Press any key      "); });
  io->key(Key::Enter);
  EXPECT_EQ(runTable(), "KVT_MNU");
  ASSERT_TRUE(ACCOUNT_DAT.open() && TRANSACT_DAT.open());
  // The payments run from 1.00 to 20.00, and 1 + 2 + ... + 20 is 210. The refused one is not in
  // the sum and has no journal record.
  EXPECT_EQ(account(1).PAYMENTS.raw(), 100 * 210);
  EXPECT_TRUE(transaction(21).STATUS.blank());
  EXPECT_EQ(EXPENSE_DAT.records(), 20);
  EXPECT_BOOKS_AGREE();

  // The one left is refused again by F3, and stays listed.
  io->then([&] { EXPECT_EQ(at(22, 75, 4), "   1"); });
  io->key(Key::F3).then(
      [&] { EXPECT_EQ(at(24, 8, 73), "Not billed: amount above 99,999.99 (journal limit) - Press any key       "); });
  // Enter only answers the message; the table goes on with the refused line still in it.
  io->key(Key::Enter).then([&] {
    EXPECT_EQ(at(22, 75, 4), "   1");
    EXPECT_EQ(at(5, 67, 10), "**********");  // more than the column shows
  });
  EXPECT_EQ(runTable(), "");
}

TEST_F(Table, TransactionsOfNoAccountAreLeftPendingAndCounted) {
  addAccount(111223333, "Baker", "Ann");
  addTransaction({111223333, 0, day(2026, 5, 1), "P", 500});
  addTransaction({222334444, 0, day(2026, 5, 2), "P", 700});  // no such account
  addTransaction({222334444, 1, day(2026, 5, 3), "C", 900});
  io->key(Key::F5).then([&] {
    EXPECT_NE(at(24, 1, 80).find("2 not billed: no account 222-33-4444 - Press any key"), std::string::npos)
        << at(24, 1, 80);
  });
  io->key(Key::Enter);
  EXPECT_EQ(runTable(), "KVT_MNU");
  ASSERT_TRUE(ACCOUNT_DAT.open() && TRANSACT_DAT.open());
  EXPECT_EQ(account(1).PAYMENTS.raw(), 500);
  EXPECT_TRUE(transaction(2).STATUS.blank());
  EXPECT_TRUE(transaction(3).STATUS.blank());
  EXPECT_EQ(EXPENSE_DAT.records(), 1);

  // One of them on its own: the same reason, and it stays listed.
  io->then([&] { EXPECT_EQ(at(22, 75, 4), "   2"); });
  io->key(Key::F3).then([&] {
    EXPECT_NE(at(24, 1, 80).find("Not billed: no account 222-33-4444 - Press any key"), std::string::npos)
        << at(24, 1, 80);
  });
  io->key(Key::Enter).then([&] { EXPECT_EQ(at(22, 75, 4), "   2"); });
  EXPECT_EQ(runTable(), "");
  EXPECT_EQ(EXPENSE_DAT.records(), 1);
}

TEST_F(Table, F5WithNothingLeftStillSaysAllWereBilled) {
  addAccount(111223333, "Baker", "Ann");
  addTransaction({111223333, 0, day(2026, 5, 1), "P", 100});
  // Another station bills it after the table was filled.
  io->then([&] {
    // A second Posting on the same files stands for the other station. It runs when the table has
    // already read its list, so the line on the screen is out of date.
    Posting other(billingFiles());
    ASSERT_EQ(other.billOne(1).kind, BillResult::Billed);
  });
  io->key(Key::F5).then([&] {
    EXPECT_EQ(at(24, 10, 32), "All PENDING ACCOUNTS were billed");
    EXPECT_TRUE(screen().at(24, 43).attr.blink());
    EXPECT_EQ(at(24, 47, 25), "Press any key to continue");
  });
  io->key(Key::Enter);
  EXPECT_EQ(runTable(), "KVT_MNU");
  // One journal record: F5 found the transaction billed already and did not post it a second time.
  EXPECT_EQ(EXPENSE_DAT.records(), 1);
  EXPECT_BOOKS_AGREE();
}

TEST_F(Table, F3OnALineBilledOrDeletedByAnotherStationPostsNothing) {
  addAccount(111223333, "Baker", "Ann");
  addTransaction({111223333, 0, day(2026, 5, 1), "P", 100});
  addTransaction({111223333, 0, day(2026, 5, 2), "P", 200});
  addTransaction({111223333, 0, day(2026, 5, 3), "P", 400});
  io->then([&] {
    Posting other(billingFiles());
    ASSERT_EQ(other.billOne(1).kind, BillResult::Billed);
    // The record is fetched first because del works on the current record. The table still lists
    // it, as well as the first one billed above.
    ASSERT_TRUE(TRANSACT_DAT.getByPointer(2) && TRANSACT_DAT.del());
  });
  // Each F3 meets a line that is no longer pending and takes it off the list, so two presses lead
  // to May 3.
  io->key(Key::F3).key(Key::F3).then([&] {
    EXPECT_EQ(at(22, 75, 4), "   1");
    EXPECT_EQ(at(5, 46, 11), "May  3,2026");
    // The 100 and the single journal record are the other station's posting; the two F3 added
    // nothing.
    EXPECT_EQ(account(1).PAYMENTS.raw(), 100);
    EXPECT_EQ(EXPENSE_DAT.records(), 1);
  });
  EXPECT_EQ(runTable(), "");
}

TEST_F(Table, NoPendingTransactionGoesStraightBackToTheMenu) {
  addAccount(111223333, "Baker", "Ann");
  addTransaction({111223333, 0, day(2026, 5, 1), "P", 100, "*"});
  io->then([&] { EXPECT_EQ(at(24, 16, 19), "NO PENDING ACCOUNTS"); });
  io->key(Key::Enter).then([&] {
    EXPECT_EQ(at(24, 31, 17), "Loading MAIN MENU");
    EXPECT_TRUE(screen().at(24, 49).attr.blink());
  });
  EXPECT_EQ(runTable(), "KVT_MNU");
}

TEST_F(Table, EscStaysOnTheTableAndF10Leaves) {
  addAccount(111223333, "Baker", "Ann");
  for (int i = 1; i <= 18; ++i) addTransaction({111223333, 0, day(2026, 5, i), "P", 100});
  // Eighteen lines do not fit between rows 5 and 20, so the jump to the end scrolls the list by
  // two and puts May 18 on row 20. Esc must leave that position as it is.
  io->keys({Key::CtrlPgDn, Key::Esc}).then([&] {
    EXPECT_EQ(at(20, 46, 11), "May 18,2026");
    EXPECT_EQ(at(22, 75, 4), "  18");
  });
  io->key(Key::F10);
  EXPECT_EQ(runTable(), "KVT_MNU");
}

// 10,000 pending transactions do not fit the count's four digits: "999+", never
// stars; one billed with F3 leaves 9,999, which fits. The text before the count
// and the frame after it stay as they are.
TEST_F(Table, APendingCountThatDoesNotFitShowsTheLargestThatFitsAndAPlus) {
  addAccount(111223333, "Baker", "Ann");
  {
    BulkLoad load(TRANSACT_DAT);
    ASSERT_TRUE(load.begin());
    ASSERT_TRUE(load.loading());
    for (int i = 0; i < 10000; ++i) {
      TRANSACT_DAT.clear();
      TRA.ACCT_ID = Decimal<11, 0>::fromRaw(111223333);
      TRA.PAT_ID = Decimal<13, 0>::fromRaw(1112233330);
      TRA.DATE = day(2000, 1, 1) + i;
      TRA.TYPE = "C";
      TRA.AMOUNT = Decimal<9, 2>::fromRaw(100);
      TRA.STATUS = " ";
      TRA.DOC_ID = 1;
      TRA.TRAN = 1;
      ASSERT_TRUE(load.add());
    }
    ASSERT_TRUE(load.finish());
  }
  std::string after;  // what follows the count
  io->then([&] {
    EXPECT_EQ(at(22, 53, 26), "Pending Transactions: 999+");
    after = at(22, 79, 2);
  });
  io->key(Key::F3).then([&] {
    EXPECT_EQ(at(22, 53, 26), "Pending Transactions: 9999");
    EXPECT_EQ(at(22, 79, 2), after);
  });
  io->key(Key::F10);
  EXPECT_EQ(runTable(), "KVT_MNU");
}

class NoPatientFile : public BillingTest {
 protected:
  // googletest runs the constructor before SetUp, so the flag is already false when SetUp begins.
  NoPatientFile() { withPatientFile = false; }
};

TEST_F(NoPatientFile, NothingToBillAndThePatientFileIsNotCreated) {
  addAccount(111223333, "Baker", "Ann");
  // This transaction is pending, yet without a patient file the table reports nothing to bill.
  addTransaction({111223333, 0, day(2026, 5, 1), "P", 100});
  io->then([&] { EXPECT_EQ(at(24, 16, 19), "NO PENDING ACCOUNTS"); });
  io->key(Key::Enter);
  EXPECT_EQ(runTable(), "KVT_MNU");
  EXPECT_FALSE(std::filesystem::exists("PATIENT.DAT"));
}

// Makes the transaction's date one no record field can hold: the store cannot
// read that record any more.
void damageTransaction(RecPtr p) {
  // Goes past the store and edits the file with the sqlite3 command, which must be installed. The
  // record pointer serves as the rowid, and the path is relative to the test's working directory.
  const std::string cmd =
      "sqlite3 TRANSACT.DAT \"UPDATE rec SET DATE=99999999999 WHERE rowid=" + std::to_string(p) + "\"";
  // A failed ASSERT leaves only this helper; the calling test carries on.
  ASSERT_EQ(testing::runCommand(cmd), 0);
}

// A pending record the store cannot decode is told on row 24 and left out; the
// others are listed (the key after the notice acts on the list). A list of
// nothing but damaged records never says that nothing is pending.
TEST_F(Table, APendingListWithADamagedRecordSaysSoAndListsTheOthers) {
  addAccount(111223333, "Baker", "Ann");
  addAccount(222334444, "Quinn", "Mary");
  struct Case {
    const char* what;
    bool damageFirst, damageSecond;  // in billing order
    const char* line1;               // what the list shows; none: the table is left
    std::string ends;                // where the table goes: the menu, or on with the keys
  };
  const Case cases[] = {
      {"nothing readable", true, true, nullptr, "KVT_MNU"},
      {"the first damaged", true, false, "Quinn, Mar", ""},
      {"the second damaged", false, true, "Baker, Ann", ""},
  };
  for (const Case& c : cases) {
    TRANSACT_DAT.close();
    std::filesystem::remove("TRANSACT.DAT");
    ASSERT_TRUE(TRANSACT_DAT.create());
    ASSERT_TRUE(TRANSACT_DAT.open());
    const RecPtr first = addTransaction({111223333, 0, day(2026, 4, 1), "C", 2500});
    const RecPtr second = addTransaction({222334444, 0, day(2026, 4, 2), "C", 1000});
    if (c.damageFirst) damageTransaction(first);
    if (c.damageSecond) damageTransaction(second);
    io->then([&, c] {
      const std::string row24 = at(24, 1, 80);
      EXPECT_NE(row24.find("TRANSACT.DAT"), std::string::npos) << c.what << ": " << row24;
      EXPECT_NE(row24.find("DATE"), std::string::npos) << c.what << ": " << row24;
      EXPECT_EQ(row24.find("NO PENDING ACCOUNTS"), std::string::npos) << c.what;
    });
    io->key(Key::Down);
    if (c.line1) {
      io->then([&, c] {
        EXPECT_EQ(at(5, 3, 10), c.line1) << c.what;
        EXPECT_EQ(at(6, 3, 10), std::string(10, ' ')) << c.what;
        EXPECT_EQ(at(24, 1, 80).find("TRANSACT.DAT"), std::string::npos) << c.what;
      });
    }
    EXPECT_EQ(runTable(), c.ends) << c.what;
  }
}

}  // namespace
}  // namespace kvt::bil
