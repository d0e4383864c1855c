// The payment receipt (F4 of the account table) on the printer, byte for byte:
// where the listing starts and ends, the running total with "ADJ", two pages
// with their headers and footers, the chosen message; and what keeps it from
// printing or stops it.
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "printouts_fixture.h"
#include "testing/tmux.h"

namespace kvt::acc {
namespace {

class Receipt : public PrintoutsTest {
 protected:
  void addMessage(const std::string& code, const std::string& text) {
    INV_MSG_DAT.clear();
    MSG.MSG = code;
    MSG.DESCRIPTION = "Message " + code;
    MSG.MESSAGE = text;
    ASSERT_TRUE(INV_MSG_DAT.add());
  }
  // Prints the receipt of Quinn's account with the queued keys.
  void runReceipt() {
    ACC.ACCT_ID = Decimal<11, 0>::fromRaw(kQuinn);
    ASSERT_TRUE(ACCOUNT_DAT.get(ACC_ACCT_KEY));
    try {
      RECEIPT();
    } catch (const InputExhausted&) {
    }
  }
  // The printed line that holds "Total", from that word on.
  static std::string totalLine() {
    const std::string out = testing::readFile("printed.out");
    const std::size_t at = out.find("Total");
    return at == std::string::npos ? "" : out.substr(at, out.find('\r', at) - at);
  }
};

TEST_F(Receipt, ListsFromTheFirstBilledPaymentOnTwoPagesWithTheMessage) {
  addQuinn();
  addAccount({"Reyes", "Rosa", 111223334});
  addMessage("AAA", "Not this one");
  addMessage("THANKS", Str<72>("Thank you for your payment.").str() + "Please keep this receipt.");
  pending(kQuinn, day(2026, 3, 1), "P", 1, 1000, "Pending on the first day");
  billed(kQuinn, day(2026, 3, 2), "C", 1, 4599, "Office visit");
  billed(kQuinn, day(2026, 3, 2), "P", 1, 2000, "Copay, cash");
  for (int i = 0; i < 8; ++i)
    billed(kQuinn, day(2026, 3, 3 + i), i == 4 ? "A" : "P", 1, 1000 + 125 * i, "Payment " + std::to_string(i + 1));
  billed(kQuinn, day(2026, 3, 12), "C", 1, 8500, "Office visit");
  pending(kQuinn, day(2026, 3, 13), "P", 1, 123456, "Insurance EOB #9, pending");
  billed(kQuinn, day(2026, 4, 1), "P", 1, 5000, "After the range");
  billed(111223334, day(2026, 3, 5), "P", 1, 700, "Another account");
  fromDate = day(2026, 3, 1);
  toDate = day(2026, 3, 31);
  io->key(Key::F2).then([&] { EXPECT_EQ(at(24, 10, 38), "Select the desired  MESSAGE  and press"); });
  io->keys({Key::Down, Key::Enter});
  runReceipt();
  EXPECT_EQ(chosenMessage, "THANKS");
  EXPECT_EQ(testing::readFile("printed.out"), golden("receipt.txt"));

  emptyPrintSettings();
  printTo("unmarked.out");
  io->keys({Key::F2, Key::Down, Key::Enter});
  runReceipt();
  EXPECT_EQ(testing::readFile("unmarked.out"), unmarked(golden("receipt.txt")));
}

// On the pdf: printer the receipt is a file named for a receipt, on Letter pages.
TEST_F(Receipt, OnThePdfPrinterTheReceiptIsNamedAReceipt) {
  if (testing::runCommand("command -v pdftotext >/dev/null && command -v pdfinfo >/dev/null") != 0)
    GTEST_SKIP() << "pdftotext and pdfinfo are missing (poppler-utils)";
  unsetenv("KVT_PAGE_SIZE");
  addQuinn();
  addMessage("THANKS", "Thank you for your payment.");
  billed(kQuinn, day(2026, 3, 2), "P", 1, 2000, "Copay, cash");
  fromDate = day(2026, 3, 1);
  toDate = day(2026, 3, 31);
  std::filesystem::create_directory("pdfs");
  printTo("pdf:pdfs");
  io->keys({Key::F2, Key::Enter});
  runReceipt();
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator("pdfs")) names.push_back(e.path().filename().string());
  ASSERT_EQ(names.size(), 1u);
  const std::regex name(std::string(program_invocation_short_name) + "-receipt-[0-9]{8}-[0-9]{6}\\.pdf");
  EXPECT_TRUE(std::regex_match(names[0], name)) << names[0];
  const std::string pdf = testing::shellQuote("pdfs/" + names[0]);
  std::string info, text;
  ASSERT_EQ(testing::runCommand("pdfinfo " + pdf + " 2>&1", &info), 0) << info;
  EXPECT_NE(info.find("Page size:       612 x 792 pts (letter)"), std::string::npos) << info;
  ASSERT_EQ(testing::runCommand("pdftotext -layout " + pdf + " - 2>&1", &text), 0) << text;
  EXPECT_NE(text.find("Copay, cash"), std::string::npos) << text;
}

// A payment the store cannot decode among the receipt's: the receipt prints as if
// it were not there (the same bytes, the same total), and row 24 then tells that
// one was skipped, once the receipt has been printed, until a key is pressed.
TEST_F(Receipt, SkipsADamagedPaymentAndThenSaysSo) {
  addQuinn();
  addMessage("THANKS", Str<72>("Thank you for your payment.").str() + "Please keep this receipt.");
  pending(kQuinn, day(2026, 3, 1), "P", 1, 1000, "Pending on the first day");
  billed(kQuinn, day(2026, 3, 2), "C", 1, 4599, "Office visit");
  billed(kQuinn, day(2026, 3, 2), "P", 1, 2000, "Copay, cash");
  for (int i = 0; i < 8; ++i) {
    billed(kQuinn, day(2026, 3, 3 + i), i == 4 ? "A" : "P", 1, 1000 + 125 * i, "Payment " + std::to_string(i + 1));
    if (i == 3) damage(billed(kQuinn, day(2026, 3, 6), "P", 2, 7777, "Unreadable"));  // after Payment 4
  }
  billed(kQuinn, day(2026, 3, 12), "C", 1, 8500, "Office visit");
  pending(kQuinn, day(2026, 3, 13), "P", 1, 123456, "Insurance EOB #9, pending");
  billed(kQuinn, day(2026, 4, 1), "P", 1, 5000, "After the range");
  fromDate = day(2026, 3, 1);
  toDate = day(2026, 3, 31);
  std::string printedWhenTold;
  io->keys({Key::F2, Key::Enter});
  pressEnterWhenRow24Shows("damaged", [&] { printedWhenTold = testing::readFile("printed.out"); });
  runReceipt();
  EXPECT_EQ(testing::readFile("printed.out"), golden("receipt.txt"));
  EXPECT_EQ(printedWhenTold, golden("receipt.txt")) << "told after the receipt was printed";
  EXPECT_NE(told.find("1 damaged record skipped in TRANSACT.DAT - Press any key"), std::string::npos) << told;
  EXPECT_EQ(screen().rowUtf8(24).find("damaged"), std::string::npos) << "the notice goes with the key";
}

// The first billed payment of the range the store cannot decode: the receipt
// starts with the next one, and the one skipped is told all the same.
TEST_F(Receipt, ADamagedFirstPaymentIsToldToo) {
  addQuinn();
  addMessage("THANKS", "Thank you.");
  damage(billed(kQuinn, day(2026, 3, 2), "P", 1, 7777, "Unreadable"));
  billed(kQuinn, day(2026, 3, 2), "P", 2, 2000, "Copay, cash");
  billed(kQuinn, day(2026, 3, 3), "P", 1, 1000, "Check 1001");
  fromDate = day(2026, 3, 1);
  toDate = day(2026, 3, 31);
  io->keys({Key::F2, Key::Enter});
  pressEnterWhenRow24Shows("damaged");
  runReceipt();
  EXPECT_NE(totalLine().find("$30.00"), std::string::npos) << totalLine();
  EXPECT_NE(told.find("1 damaged record skipped in TRANSACT.DAT"), std::string::npos) << told;
}

TEST_F(Receipt, TheLargestPaymentAndASixDigitTotalPrintInFull) {
  addQuinn();
  addMessage("THANKS", "Thank you for your payment.");
  billed(kQuinn, day(2026, 3, 2), "P", 1, 1234567, "Check 1001");
  billed(kQuinn, day(2026, 3, 9), "P", 1, 9999999, "Insurance EOB #12");  // the journal's largest
  billed(kQuinn, day(2026, 3, 16), "P", 1, 1111112, "Check 1002");
  fromDate = day(2026, 3, 1);
  toDate = day(2026, 3, 31);
  io->keys({Key::F2, Key::Enter});
  runReceipt();
  EXPECT_EQ(testing::readFile("printed.out"), golden("receipt_large.txt"));
}

TEST_F(Receipt, TheTotalTakesAdjustmentsOffAndMarksANegativeOne) {
  const struct {
    std::int64_t payment, adjustment;
    const char* total;
  } cases[] = {
      {10000, 3000, "Total{BLK}{BON}     $70.00 {BOF}   {CYN}"},
      {2000, 5000, "Total{BLK}{BON}     $30.00-{BOF}ADJ{CYN}"},
      {100, 9999999, "Total{BLK}{BON} $99,998.99-{BOF}ADJ{CYN}"},  // the journal's largest
  };
  addQuinn();
  addMessage("THANKS", "Thank you.");
  for (const auto& c : cases) {
    std::filesystem::remove("printed.out");
    const RecPtr paid = billed(kQuinn, day(2026, 5, 4), "P", 1, c.payment, "Check");
    const RecPtr adjusted = billed(kQuinn, day(2026, 5, 6), "A", 1, c.adjustment, "Adjustment");
    fromDate = day(2026, 5, 1);
    toDate = day(2026, 5, 31);
    io->keys({Key::F2, Key::Enter});
    runReceipt();
    EXPECT_EQ(totalLine(), c.total);
    for (RecPtr p : {paid, adjusted}) {
      ASSERT_TRUE(TRANSACT_DAT.getByPointer(p));
      ASSERT_TRUE(TRANSACT_DAT.del());
    }
  }
}

TEST_F(Receipt, NothingIsPrintedWithoutAChoiceOrAPaymentAndEscStops) {
  addQuinn();
  addMessage("THANKS", "Thank you.");
  billed(kQuinn, day(2026, 6, 1), "P", 1, 2500, "Copay, card");
  billed(kQuinn, day(2026, 6, 2), "P", 1, 2500, "Copay, cash");
  fromDate = day(2026, 6, 1);
  toDate = day(2026, 6, 30);

  // The message list left with F10: nothing printed.
  io->keys({Key::F2, Key::F10});
  runReceipt();
  EXPECT_EQ(selectionCancelled, 1);
  EXPECT_FALSE(std::filesystem::exists("printed.out"));

  // A from date after the to date: the window at once.
  fromDate = day(2026, 6, 2);
  toDate = day(2026, 6, 1);
  const int beeps = io->beeps();
  io->keys({Key::F2, Key::Enter}).then([&] {
    EXPECT_EQ(at(24, 10, 62), "NO Payments found in the Date Range: Jun  2,2026 - Jun  1,2026");
    EXPECT_EQ(io->beeps(), beeps + 1);
  });
  io->key(Key::Enter);
  runReceipt();
  EXPECT_FALSE(std::filesystem::exists("printed.out"));

  // Esc while printing stops before the first payment; the page is closed.
  fromDate = day(2026, 6, 1);
  toDate = day(2026, 6, 30);
  io->keys({Key::F2, Key::Enter, Key::Esc});
  runReceipt();
  std::string out = testing::readFile("printed.out");
  EXPECT_NE(out.find(" PAYMENT RECEIPT"), std::string::npos);
  EXPECT_EQ(out.find("Copay"), std::string::npos);
  EXPECT_NE(out.find("{C17}{SUB}"), std::string::npos);  // the footer

  // Any other key only beeps: the receipt is printed whole.
  std::filesystem::remove("printed.out");
  const int before = io->beeps();
  io->keys({Key::F2, Key::Enter, keyOf('x')});
  runReceipt();
  EXPECT_EQ(io->beeps(), before + 1);
  out = testing::readFile("printed.out");
  EXPECT_NE(out.find("Copay, cash"), std::string::npos);
  EXPECT_NE(out.find("$50.00"), std::string::npos);
}

}  // namespace
}  // namespace kvt::acc
