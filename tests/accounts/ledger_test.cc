// The ledger card (F4 of the account form): which transactions it lists and
// where it stops, ACC_LGR.TXT and the printed card byte for byte, the viewer's
// keys and totals, and the window when nothing is found.
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "accounts/ledger.h"
#include "printouts_fixture.h"
#include "runtime/screen/keys.h"
#include "runtime/screen/picture.h"
#include "tools/admin/commands.h"

namespace kvt::acc {
namespace {

class Ledger : public PrintoutsTest {
 protected:
  // Mary Quinn's March (the golden card's transactions) between two other
  // accounts', the range set to March and her account in the buffer; with
  // damaged, one more charge of hers on the 5th that the store cannot decode.
  // Returns her first billed transaction.
  RecPtr quinnsMarch(bool damaged) {
    addQuinn();
    addAccount({"Adams", "Al", 111223332});
    addAccount({"Reyes", "Rosa", 111223334});
    billed(111223332, day(2026, 3, 5), "P", 1, 1500, "Another account's payment");
    pending(kQuinn, day(2026, 3, 1), "P", 1, 1000, "Pending on the first day");
    const RecPtr first = billed(kQuinn, day(2026, 3, 2), "C", 1, 4599, "Office visit, established patient");
    billed(kQuinn, day(2026, 3, 2), "C", 2, 12000, "Spirometry");
    billed(kQuinn, day(2026, 3, 2), "P", 1, 20000, "Check #1001");
    billed(kQuinn, day(2026, 3, 5), "A", 1, 2500, "Returned check fee");
    if (damaged) damage(billed(kQuinn, day(2026, 3, 5), "C", 3, 50000, "Unreadable"));
    billed(kQuinn, day(2026, 3, 5), "X", 1, 999, "Of no known type");
    billed(kQuinn, day(2026, 3, 6), "C", 1, 1234567, "Surgery, outpatient");
    billed(kQuinn, day(2026, 3, 6), "P", 2, 1234500, "Insurance EOB #77");
    pending(kQuinn, day(2026, 3, 9), "C", 1, 8000, "Pending: ends the ledger");
    billed(kQuinn, day(2026, 3, 10), "P", 1, 500, "Billed after the pending one");
    billed(111223334, day(2026, 3, 3), "P", 1, 700, "Next account's payment");
    ACC.ACCT_ID = Decimal<11, 0>::fromRaw(kQuinn);
    EXPECT_TRUE(ACCOUNT_DAT.get(ACC_ACCT_KEY));
    fromDate = day(2026, 3, 1);
    toDate = day(2026, 3, 31);
    return first;
  }
};

// Runs the card for the account in the buffer until the queued keys run out.
void runCard() {
  try {
    ACCT_HDR();
  } catch (const InputExhausted&) {
  }
}

TEST_F(Ledger, ListsFromTheFirstBilledDayToThePendingOneAndPrintsTheCard) {
  const RecPtr first = quinnsMarch(false);

  io->key(Key::F2).then([&] {
    EXPECT_EQ(at(1, 32, 19), "ACCOUNT LEDGER CARD");
    EXPECT_EQ(at(3, 4, 20), "Account: 111-22-3333");
    EXPECT_EQ(at(3, 33, 20), "Name: Quinn, Mary   ");
    EXPECT_EQ(at(5, 4, 20), "Balance:     $60.00 ");
    EXPECT_EQ(at(5, 39, 35), "Auburn, IL 62615-0042              ");
    EXPECT_EQ(at(11, 4, 73), testing::readFile("ACC_LGR.TXT").substr(0, 73));
    EXPECT_EQ(at(18, 25, 30), "***  END OF LEDGER REPORT  ***");
    EXPECT_EQ(at(22, 44, 33), "$12,510|$12520.00   |   $10.00-CR");
  });
  io->key(Key::F4).key(Key::Esc);
  runCard();
  EXPECT_EQ(testing::readFile("ACC_LGR.TXT"), golden("acc_lgr.txt"));
  EXPECT_EQ(ledgerStart, first);
  EXPECT_EQ(testing::readFile("printed.out"), golden("aclg_lpt.txt"));

  // The same card with an empty PRINT.SET: five blanks for every control string.
  emptyPrintSettings();
  printTo("unmarked.out");
  io->keys({Key::F2, Key::F4, Key::Esc});
  runCard();
  EXPECT_EQ(testing::readFile("unmarked.out"), unmarked(golden("aclg_lpt.txt")));
}

// A transaction the store cannot decode in the middle of the ledger: the file,
// the viewer and the printed card are those of the ledger without it (the same
// lines, numbers and totals), and row 24 tells that one was skipped, once the
// lines are found and again once the card is printed, each time until a key.
TEST_F(Ledger, SkipsADamagedTransactionAndSaysSoInTheViewerAndThePrintout) {
  quinnsMarch(true);

  const std::string notice = "1 damaged record skipped in TRANSACT.DAT - Press any key";
  io->key(Key::F2).then([&] {
    EXPECT_NE(screen().rowUtf8(24).find(notice), std::string::npos) << screen().rowUtf8(24);
    EXPECT_EQ(testing::readFile("ACC_LGR.TXT"), golden("acc_lgr.txt"));
  });
  io->key(Key::Enter).then([&] {
    EXPECT_EQ(at(11, 4, 73), testing::readFile("ACC_LGR.TXT").substr(0, 73));
    EXPECT_EQ(at(22, 44, 33), "$12,510|$12520.00   |   $10.00-CR");
    EXPECT_EQ(screen().rowUtf8(24).find("damaged"), std::string::npos) << "the notice goes with the key";
  });
  io->key(Key::F4).then([&] {
    EXPECT_NE(screen().rowUtf8(24).find(notice), std::string::npos) << screen().rowUtf8(24);
    EXPECT_EQ(testing::readFile("printed.out"), golden("aclg_lpt.txt")) << "told after the card was printed";
  });
  io->key(Key::Enter).key(Key::Esc);
  runCard();
  EXPECT_EQ(testing::readFile("ACC_LGR.TXT"), golden("acc_lgr.txt"));
  EXPECT_EQ(testing::readFile("printed.out"), golden("aclg_lpt.txt"));
  EXPECT_EQ(io->pending(), 0u);
}

// The ledger's first billed transaction the store cannot decode: the ledger
// starts with the next one, and the one skipped is told in the viewer and after
// the card all the same.
TEST_F(Ledger, ADamagedFirstTransactionIsToldToo) {
  addQuinn();
  pending(kQuinn, day(2026, 3, 1), "P", 1, 1000, "Pending on the first day");
  damage(billed(kQuinn, day(2026, 3, 2), "C", 1, 4599, "Unreadable"));
  billed(kQuinn, day(2026, 3, 2), "P", 1, 2000, "Copay, cash");
  ACC.ACCT_ID = Decimal<11, 0>::fromRaw(kQuinn);
  ASSERT_TRUE(ACCOUNT_DAT.get(ACC_ACCT_KEY));
  fromDate = day(2026, 3, 1);
  toDate = day(2026, 3, 31);
  const std::string notice = "1 damaged record skipped in TRANSACT.DAT - Press any key";
  io->key(Key::F2).then([&] { EXPECT_NE(screen().rowUtf8(24).find(notice), std::string::npos) << at(24, 1, 80); });
  io->key(Key::Enter).then([&] { EXPECT_EQ(at(11, 4, 40), "  1  3/02/26 01 PAY Copay, cash         "); });
  io->key(Key::F4).then([&] { EXPECT_NE(screen().rowUtf8(24).find(notice), std::string::npos) << at(24, 1, 80); });
  io->key(Key::Enter).key(Key::Esc);
  runCard();
  EXPECT_NE(testing::readFile("printed.out").find("Copay, cash"), std::string::npos);
  EXPECT_EQ(io->pending(), 0u);
}

// While the search for the first billed day goes on, each date it tries is on
// the terminal at once on row 24, not only at the next wait for a key.
TEST_F(Ledger, TheSearchShowsEachDateItTriesAsItTriesIt) {
  // The backend notes row 24 as each present shows it.
  struct NotingRow24 final : Headless {
    void present(const Screen& s) override {
      rows.push_back(s.glyphsAt(24));
      Headless::present(s);
    }
    std::vector<std::string> rows;
  };
  auto backend = std::make_unique<NotingRow24>();
  NotingRow24& noting = *backend;
  console::install(std::move(backend));
  io = &noting;
  addQuinn();
  // Tried: March 1 (pending only), then March 3, the next day with a transaction.
  pending(kQuinn, day(2026, 3, 1), "P", 1, 1000, "Pending on the first day");
  billed(kQuinn, day(2026, 3, 3), "P", 1, 2000, "Copay, cash");
  ACC.ACCT_ID = Decimal<11, 0>::fromRaw(kQuinn);
  ASSERT_TRUE(ACCOUNT_DAT.get(ACC_ACCT_KEY));
  fromDate = day(2026, 3, 1);
  toDate = day(2026, 3, 31);
  std::size_t beforeSearch = 0;
  io->then([&] { beforeSearch = noting.rows.size(); });
  io->key(Key::F2).then([&] { EXPECT_EQ(at(11, 4, 40), "  1  3/03/26 01 PAY Copay, cash         "); });
  io->key(Key::Esc);
  runCard();
  std::vector<std::string> tried;
  for (std::size_t i = beforeSearch; i < noting.rows.size(); ++i) {
    const std::string& row = noting.rows[i];
    if (row.substr(0, 35) == std::string(35, ' ') && row.substr(46) == std::string(34, ' '))
      tried.push_back(row.substr(35, 11));
  }
  EXPECT_EQ(tried, (std::vector<std::string>{"Mar  1,2026", "Mar  3,2026"}));
}

TEST_F(Ledger, TheViewerPagesWithinTheLinesAndMarksNegativeTotals) {
  addQuinn();
  // Twenty lines: adjustments of 30.00 and payments of 10.00 by turns.
  for (int i = 0; i < 20; ++i)
    billed(kQuinn, day(2026, 4, 1 + i), i % 2 ? "P" : "A", 1, i % 2 ? 1000 : 3000, "Line " + std::to_string(i + 1));
  ACC.ACCT_ID = Decimal<11, 0>::fromRaw(kQuinn);
  ASSERT_TRUE(ACCOUNT_DAT.get(ACC_ACCT_KEY));
  fromDate = day(2026, 4, 1);
  toDate = day(2026, 4, 30);
  io->key(Key::F2).then([&] { EXPECT_EQ(at(22, 44, 33), "     $0|  $200.00-CR|  $200.00   "); });
  const struct {
    Key key;
    int top;
    bool end;
  } steps[] = {
      {Key::Down, 2, false},  {Key::Up, 1, false},    {Key::Up, 1, false},        {Key::PgDn, 9, false},
      {Key::PgDn, 13, false}, {Key::PgDn, 13, false}, {Key::Down, 14, true},      {Key::PgDn, 14, true},
      {Key::End, 13, false},  {Key::PgUp, 5, false},  {Key::PgUp, 1, false},      {Key::End, 13, false},
      {Key::Home, 1, false},  {Key::Left, 1, false},  {Key::CtrlRight, 1, false},
  };
  for (const auto& s : steps) {
    io->key(s.key).then([&, s] {
      EXPECT_EQ(at(11, 4, 3), Picture::number(3).format(s.top)) << keyName(s.key) << " to " << s.top;
      EXPECT_EQ(at(18, 25, 3) == "***", s.end) << keyName(s.key) << " to " << s.top;
    });
  }
  // Down stops at the last line, alone on the first row.
  for (int i = 0; i < 20; ++i) io->key(Key::Down);
  io->then([&] {
    EXPECT_EQ(at(11, 4, 3), " 20");
    EXPECT_EQ(at(12, 4, 73), std::string(73, ' '));
    EXPECT_EQ(at(18, 25, 30), "***  END OF LEDGER REPORT  ***");
  });
  const int beeps = io->beeps();
  io->key(Key::Esc).then([&] { EXPECT_EQ(io->beeps(), beeps + 2); });  // Left and Ctrl-Right
  runCard();
}

TEST_F(Ledger, NothingBilledInTheRangeShowsTheWindowAndWritesNothing) {
  addQuinn();
  addAccount({"Reyes", "Rosa", 111223334});
  pending(kQuinn, day(2026, 12, 3), "P", 1, 1000, "Pending only");
  billed(kQuinn, day(2026, 11, 30), "P", 1, 1000, "Before the range");
  billed(kQuinn, day(2027, 1, 4), "P", 1, 1000, "After the range");
  billed(111223334, day(2026, 12, 4), "P", 1, 1000, "Another account");
  ACC.ACCT_ID = Decimal<11, 0>::fromRaw(kQuinn);
  ASSERT_TRUE(ACCOUNT_DAT.get(ACC_ACCT_KEY));
  // First use: the first day of this month to today.
  io->then([&] {
    EXPECT_EQ(at(12, 31, 19), "From Date: 12/01/26");
    EXPECT_EQ(at(13, 31, 19), "To Date  : 12/22/26");
  });
  const int beeps = io->beeps();
  io->key(Key::F2).then([&] {
    EXPECT_EQ(at(24, 17, 49), "No transaction between: Dec  1,2026 - Dec 22,2026");
    EXPECT_EQ(io->beeps(), beeps + 1);
  });
  io->key(Key::Enter).then([&] { EXPECT_EQ(at(11, 4, 20), std::string(20, ' ')); });  // no viewer
  runCard();
  // A from date after the to date finds nothing, even on a billed day.
  fromDate = day(2027, 1, 4);
  toDate = day(2027, 1, 3);
  io->key(Key::F2).then([&] { EXPECT_EQ(at(24, 17, 23), "No transaction between:"); });
  io->key(Key::Enter);
  runCard();
  EXPECT_FALSE(std::filesystem::exists("ACC_LGR.TXT"));
  EXPECT_FALSE(std::filesystem::exists("printed.out"));
}

TEST_F(Ledger, TheAccountFormsF4ShowsTheCardAndTheFormKeepsWhatWasTyped) {
  addQuinn();
  addCompany(1, "Heartland Blue");
  ACC.INSURANCE1 = ACC.INSURANCE2 = 1;
  ASSERT_TRUE(ACCOUNT_DAT.put());
  billed(kQuinn, day(2026, 3, 2), "P", 1, 2000, "Copay, cash");
  fromDate = day(2026, 3, 1);
  toDate = day(2026, 3, 31);
  // The form on Quinn; First, Last, Sex and Address (an account with a balance
  // skips its number): then City.
  io->key(Key::Enter).keys({Key::Enter, Key::Enter, Key::Enter, Key::Enter});
  io->type("Carmi").key(Key::F4);
  io->key(Key::F2).then([&] {
    EXPECT_EQ(at(1, 32, 19), "ACCOUNT LEDGER CARD");
    EXPECT_EQ(at(11, 4, 40), "  1  3/02/26 01 PAY Copay, cash         ");
  });
  io->key(Key::F4).key(Key::Esc).then([&] { EXPECT_EQ(at(14, 30, 18), Picture::text(18).format("Carmi")); });
  io->key(Key::F2);
  try {
    ACCT_TBL();
  } catch (const InputExhausted&) {
  }
  // The card printed the account as it is on file; the form then saved what was typed.
  const std::string card = testing::readFile("printed.out");
  EXPECT_NE(card.find("{BON}Auburn, IL 62615-0042"), std::string::npos) << card;
  EXPECT_NE(card.find("Copay, cash"), std::string::npos) << card;
  ACC.ACCT_ID = Decimal<11, 0>::fromRaw(kQuinn);
  ASSERT_TRUE(ACCOUNT_DAT.get(ACC_ACCT_KEY));
  EXPECT_EQ(ACC.CITY, "Carmi");
}

// The demo office's cards, from each account's first transaction: the card
// foots (balance = charges total less payments total) on every line's way, and
// ends on the account's balance, charges counted in whole dollars as the account
// counts them.
using DemoLedger = PrintoutsTest;

TEST_F(DemoLedger, TheOfficesCardsEndOnTheirAccountsBalance) {
  for (RecordFile* f : {&ACCOUNT_DAT, &PATIENT_DAT, &TRANSACT_DAT, &EXPENSE_DAT}) f->close();
  std::ostringstream out, err;
  ASSERT_EQ(admin::run({"demo", "office"}, out, err), 0) << err.str();
  std::filesystem::current_path("office");
  ASSERT_TRUE(ACCOUNT_DAT.open() && TRANSACT_DAT.open());
  int cards = 0, anderson = 0, withCents = 0;
  std::vector<Account> accounts;
  ACCOUNT_DAT.setPhysical();
  while (ACCOUNT_DAT.next()) accounts.push_back(ACC);
  for (const Account& a : accounts) {
    SCOPED_TRACE(accountNumberText(a.ACCT_ID));
    const RecPtr first = firstBilled(a.ACCT_ID, day(1900, 1, 1), day(2099, 12, 31));
    if (first == 0) continue;
    kvt::acc::Ledger ledger(a.ACCT_ID, day(2099, 12, 31));
    ASSERT_TRUE(ledger.start(first));
    LedgerLine line;
    int lines = 0;
    while (ledger.next(&line)) {
      ++lines;
      if (line.kind == TransKind::Charge && line.amountCents % 100 != 0) ++withCents;
      const LedgerTotals& t = ledger.totals();
      ASSERT_EQ(line.balanceCents, t.chargeDollars * 100 - t.paymentCents) << "line " << lines;
    }
    // Only a card that lists every one of the account's transactions ends on its balance.
    std::int64_t pending = 0;
    TRANSACT_DAT.setPhysical();
    while (TRANSACT_DAT.next())
      if (TRA.ACCT_ID == a.ACCT_ID && (TRA.STATUS.blank() || lines == 0)) ++pending;
    if (pending != 0) continue;
    ++cards;
    if (a.LAST.trimmed() == "Anderson") ++anderson;
    EXPECT_EQ(ledger.totals().balanceCents, a.CHARGES.raw() * 100 - a.PAYMENTS.raw());
  }
  EXPECT_GT(cards, 0);
  EXPECT_GT(anderson, 0);
  EXPECT_GT(withCents, 0);  // the demo has charges with cents: the rule is exercised
  std::filesystem::current_path("..");
}

}  // namespace
}  // namespace kvt::acc
