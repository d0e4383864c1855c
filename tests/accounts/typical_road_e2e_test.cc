// KVT_ACC end to end along the typical road: the real programs in a real
// terminal (tmux) on a demo office. From the menu to the account table, F3 to an
// account's payments, a payment added and the account billed, then F4 for the
// account's receipt over a date range with an invoice message, printed to
// PRINTER.OUT. The receipt's total is checked against the transactions kvt-admin
// exports after the billing, and the books agree once the programs are left.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "account_table_pane.h"
#include "runtime/base/clock.h"
#include "runtime/base/date.h"
#include "runtime/screen/picture.h"
#include "testing/export.h"
#include "testing/files.h"
#include "testing/temp_dir.h"
#include "testing/tmux.h"

namespace kvt {
namespace {

namespace fs = std::filesystem;
using testing::barOn;
using testing::lineWith;
using testing::TmuxSession;

const std::string kBin = KVT_BIN_DIR;

// The receipt's from date, the first of the month six months back: late enough in
// the demo's year up to yesterday that the account has billed payments before it,
// so that the range start counts.
Date receiptFrom() {
  CalendarDate d = calendarDate(clock::today());
  d.month -= 6;
  if (d.month < 1) d.month += 12, --d.year;
  return *dayNumber(d.year, d.month, 1);
}

// A date as typed in a date field: mm/dd/yy.
std::string typed(Date day) {
  const CalendarDate d = calendarDate(day);
  const auto twoDigits = [](int n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); };
  return twoDigits(d.month) + "/" + twoDigits(d.day) + "/" + twoDigits(d.year % 100);
}

// The lines of an invoice message memo (five of 72 characters), without their
// trailing blanks; blank lines left out.
std::vector<std::string> messageLines(const std::string& memo) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < 5 && i * 72 < memo.size(); ++i) {
    std::string l = memo.substr(i * 72, 72);
    l.erase(l.find_last_not_of(' ') + 1);
    if (!l.empty()) out.push_back(l);
  }
  return out;
}

TEST(TypicalRoadEndToEnd, APaymentPostedAndBilledIsTotalledOnTheAccountsReceipt) {
  KVT_REQUIRE_TMUX();
  testing::TempDir dir;
  std::string out;
  ASSERT_EQ(testing::runAdmin("demo office", &out), 0) << out;
  fs::current_path(dir.file("office"));
  ASSERT_FALSE(fs::exists("PRINTER.OUT"));

  // The account: one with billed payments before and after the from date, and
  // adjustments (still pending) for the receipt to take off its total.
  const std::string fromTyped = typed(receiptFrom()), fromIso = isoDate(receiptFrom());
  const testing::Export accounts = testing::exportFile("ACCOUNT.DAT");
  const testing::Export before = testing::exportFile("TRANSACT.DAT");
  std::map<std::string, std::string> account;
  for (const auto& a : accounts.rows) {
    bool earlier = false, later = false, pendingAdjustment = false;
    for (const auto& r : before.where("ACCT_ID", a.at("ACCT_ID"))) {
      earlier |= r.at("TYPE") == "P" && r.at("STATUS") == "*" && r.at("DATE") < fromIso;
      later |= r.at("TYPE") == "P" && r.at("STATUS") == "*" && r.at("DATE") >= fromIso;
      pendingAdjustment |= r.at("TYPE") == "A" && r.at("STATUS").empty();
    }
    if (earlier && later && pendingAdjustment) {
      account = a;
      break;
    }
  }
  ASSERT_FALSE(account.empty()) << "no account of the demo fits";
  ASSERT_EQ(accounts.where("LAST", account.at("LAST")).size(), 1u) << "the locator must find the account by name";
  const std::string acct = account.at("ACCT_ID");
  const std::string number = acct.substr(0, 3) + "-" + acct.substr(3, 2) + "-" + acct.substr(5);
  const std::string name = account.at("LAST") + " " + account.at("FIRST");

  const auto message = testing::exportFile("INV_MSG.DAT").where("MSG", "INSURED");
  ASSERT_EQ(message.size(), 1u);
  const std::vector<std::string> messageText = messageLines(message[0].at("MESSAGE"));
  ASSERT_FALSE(messageText.empty());

  const Date today = clock::today();
  const CalendarDate day = calendarDate(today);
  const std::string todayText = Picture::date(8).format(today);
  const std::string firstOfMonthText = Picture::date(8).format(*dayNumber(day.year, day.month, 1));

  // The pane runs without KVT_PRINTER: the receipt goes to PRINTER.OUT here.
  TmuxSession t;
  t.start("unset KVT_PRINTER; " + testing::shellQuote(kBin + "/KVT_MNU") + "; echo $? > status.txt");
  ASSERT_TRUE(t.waitFor("O F F I C E   P R O G R A M S")) << t.captureText();
  t.sendText("a");
  ASSERT_TRUE(t.waitFor("P A T I E N T   A C C O U N T S")) << t.captureText();
  ASSERT_TRUE(barOn(t, "")) << t.captureText();  // the list takes keys
  t.sendText(account.at("LAST"));
  ASSERT_TRUE(barOn(t, name)) << t.captureText();

  // F3: the account's payments; Ins adds a payment by doctor 1 on today's date.
  t.sendKey("F3");
  ASSERT_TRUE(t.waitFor("P A Y M E N T / A D J U S T M E N T   F O R M")) << t.captureText();
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return t.row(3).find("Acct No: " + number) != std::string::npos; }))
      << t.captureText();
  t.sendKey("IC");
  ASSERT_TRUE(t.waitFor("Type       :")) << t.captureText();
  t.sendText("p1");
  t.sendKey("Enter");
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return t.row(12).find("01  Ellen Hartwell") != std::string::npos; }))
      << t.captureText();
  EXPECT_NE(t.row(13).find("Date       : " + todayText), std::string::npos) << t.captureText();
  const std::string descr = "Receipt road, end to end";
  t.sendKeys({"Enter", "Enter"});
  t.sendText("123.45");
  t.sendKey("Enter");
  t.sendText(descr);
  t.sendKey("Enter");
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return t.row(16).find("$123.45") != std::string::npos; }))
      << t.captureText();
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitFor(" " + todayText + " 1 01 " + descr)) << t.captureText();

  // F3 bills the account: the new payment is marked billed.
  t.sendKey("F3");
  ASSERT_TRUE(t.waitFor("*" + todayText + " 1 01 " + descr)) << t.captureText();
  t.sendKey("F10");
  ASSERT_TRUE(t.waitFor("P A T I E N T   A C C O U N T S")) << t.captureText();
  ASSERT_TRUE(barOn(t, name)) << t.captureText();

  // F4: the date range, proposed from the first of the month to today.
  t.sendKey("F4");
  ASSERT_TRUE(TmuxSession::waitUntil([&] {
    return t.row(12).find("From Date: " + firstOfMonthText) != std::string::npos &&
           t.row(13).find("To Date  : " + todayText) != std::string::npos;
  })) << t.captureText();
  t.sendText(fromTyped);
  t.sendKeys({"Enter", "Enter"});

  // The messages in code order: HOLIDAY, then INSURED, picked with Enter.
  ASSERT_TRUE(t.waitFor("Select the desired  MESSAGE  and press")) << t.captureText();
  ASSERT_TRUE(TmuxSession::waitUntil([&] {
    return t.row(10).find("HOLIDAY  Season's greetings") != std::string::npos &&
           t.row(11).find("INSURED  Insurance has been billed") != std::string::npos;
  })) << t.captureText();
  t.sendKeys({"Down", "Enter"});

  // Printed once the file holds the closing section, the message's lines last.
  std::string receipt;
  ASSERT_TRUE(TmuxSession::waitUntil([&] {
    receipt = fs::exists("PRINTER.OUT") ? testing::readFile("PRINTER.OUT") : "";
    for (const std::string& l : messageText)
      if (receipt.find(l) == std::string::npos) return false;
    return true;
  })) << receipt;
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return t.row(24).find("Rcpt") != std::string::npos; })) << t.captureText();

  // Back to the menu, and out of it.
  ASSERT_NO_FATAL_FAILURE(testing::leaveAccountsToShell(t, "status.txt"));

  receipt = testing::readFile("PRINTER.OUT");
  EXPECT_NE(receipt.find(" PAYMENT RECEIPT"), std::string::npos) << receipt;
  EXPECT_NE(lineWith(receipt, {"Account:"}).find(number), std::string::npos) << receipt;
  EXPECT_NE(lineWith(receipt, {descr}).find("$123.45"), std::string::npos) << receipt;
  EXPECT_NE(receipt.find(messageText[0]), std::string::npos) << receipt;

  // The expected total: from the account's first billed transaction on or after
  // the from date, its payments less its adjustments up to today, charges left out.
  const std::string toIso = isoDate(today);
  const auto after = testing::exportFile("TRANSACT.DAT").where("ACCT_ID", acct);
  std::string start;
  for (const auto& r : after)
    if (r.at("STATUS") == "*" && r.at("DATE") >= fromIso && r.at("DATE") <= toIso &&
        (start.empty() || r.at("DATE") < start))
      start = r.at("DATE");
  ASSERT_FALSE(start.empty());
  std::int64_t expected = 0;
  bool posted = false;
  for (const auto& r : after) {
    posted |= r.at("DESCR") == descr && r.at("AMOUNT") == "123.45" && r.at("STATUS") == "*";
    const bool listed =
        (r.at("DATE") == start && r.at("STATUS") == "*") || (r.at("DATE") > start && r.at("DATE") <= toIso);
    if (!listed) continue;
    if (r.at("TYPE") == "P") expected += testing::cents(r.at("AMOUNT"));
    if (r.at("TYPE") == "A") expected -= testing::cents(r.at("AMOUNT"));
  }
  EXPECT_TRUE(posted) << "the new payment is not on file, billed";

  // The printed total: the figure after "Total" and its '$', a trailing '-' when negative.
  const std::string total = lineWith(receipt, {"Total"});
  const std::size_t dollar = total.find('$', total.find("Total"));
  ASSERT_NE(dollar, std::string::npos) << receipt;
  std::size_t end = dollar + 1;
  while (end < total.size() &&
         (std::isdigit(static_cast<unsigned char>(total[end])) || total[end] == ',' || total[end] == '.'))
    ++end;
  const bool negative = end < total.size() && total[end] == '-';
  EXPECT_EQ((negative ? -1 : 1) * testing::cents(total.substr(dollar + 1, end - dollar - 1)), expected) << total;

  std::string report;
  EXPECT_EQ(testing::runAdmin("check", &report), 0) << report;
  EXPECT_NE(report.find("books agree"), std::string::npos) << report;
}

}  // namespace
}  // namespace kvt
