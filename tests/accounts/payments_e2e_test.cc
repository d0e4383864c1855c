// KVT_ACC end to end, posting and billing a payment: the real programs in a real
// terminal (tmux) on a demo office. From the menu to the account table, F3 to
// the account's payments, a payment added through the form, F3 to bill the
// account; the balance shown is the account's new balance, and the books agree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "runtime/base/clock.h"
#include "runtime/screen/picture.h"
#include "shared/books.h"
#include "testing/export.h"
#include "testing/files.h"
#include "testing/temp_dir.h"
#include "testing/tmux.h"

namespace kvt {
namespace {

namespace fs = std::filesystem;
using testing::TmuxSession;

const std::string kBin = KVT_BIN_DIR;

TEST(PaymentsEndToEnd, APaymentIsPostedAndBilledFromTheAccountTable) {
  KVT_REQUIRE_TMUX();
  testing::TempDir dir;
  std::string out;
  ASSERT_EQ(testing::runAdmin("demo office", &out), 0) << out;
  fs::current_path(dir.file("office"));
  const testing::Export before = testing::exportFile("TRANSACT.DAT");

  TmuxSession t;
  t.start(testing::shellQuote(kBin + "/KVT_MNU") + "; echo $? > status.txt");
  ASSERT_TRUE(t.waitFor("O F F I C E   P R O G R A M S")) << t.captureText();
  t.sendText("a");
  ASSERT_TRUE(t.waitFor("P A T I E N T   A C C O U N T S")) << t.captureText();
  t.sendKey("F3");
  ASSERT_TRUE(t.waitFor("P A Y M E N T / A D J U S T M E N T   F O R M")) << t.captureText();
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return t.row(3).find("Acct No: ") != std::string::npos; }));
  std::string number = t.row(3).substr(t.row(3).find("Acct No: ") + 9, 11);
  const std::string acct = number.substr(0, 3) + number.substr(4, 2) + number.substr(7, 4);

  // What billing the account must add: its pending transactions and the new payment.
  std::int64_t delta = -2500;
  for (const auto& r : before.where("ACCT_ID", acct)) {
    if (!r.at("STATUS").empty()) continue;
    const std::int64_t amount = testing::cents(r.at("AMOUNT"));
    if (r.at("TYPE") == "C") delta += amount / 100 * 100;
    if (r.at("TYPE") == "P") delta -= amount;
    if (r.at("TYPE") == "A") delta += amount;
  }
  const auto account = testing::exportFile("ACCOUNT.DAT").where("ACCT_ID", acct);
  ASSERT_EQ(account.size(), 1u);
  const std::int64_t balance = std::stoll(account[0].at("CHARGES")) * 100 - testing::cents(account[0].at("PAYMENTS"));
  static const Picture kBalance = Picture::number(5, 2).currency().commas().trailingMinus();
  EXPECT_NE(t.row(5).find("Balance: " + kBalance.format(balance)), std::string::npos) << t.captureText();

  // Ins: Payment by its hot letter, doctor 1, today's date and number 1 proposed.
  t.sendKey("IC");
  ASSERT_TRUE(t.waitFor("Type       :")) << t.captureText();
  t.sendText("p1");
  t.sendKey("Enter");
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return t.row(12).find("01  Ellen Hartwell") != std::string::npos; }))
      << t.captureText();
  const std::string today = Picture::date(8).format(clock::today());
  EXPECT_NE(t.row(13).find("Date       : " + today), std::string::npos) << t.captureText();
  t.sendKeys({"Enter", "Enter"});
  t.sendText("25");
  t.sendKey("Enter");
  t.sendText("Copay, end to end");
  t.sendKey("Enter");
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return t.row(16).find("$25.00") != std::string::npos; })) << t.captureText();
  t.sendKey("Enter");
  const std::string line = " " + today + " 1 01 Copay, end to end";
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return t.captureText().find(line) != std::string::npos; }))
      << t.captureText();

  // F3 bills the account: the payment is marked and the balance shown again.
  t.sendKey("F3");
  ASSERT_TRUE(TmuxSession::waitUntil([&] {
    return t.captureText().find("*" + today + " 1 01 Copay, end to end") != std::string::npos &&
           t.row(5).find("Balance: " + kBalance.format(balance + delta)) != std::string::npos;
  })) << t.captureText();

  t.sendKey("F10");
  ASSERT_TRUE(t.waitFor("P A T I E N T   A C C O U N T S")) << t.captureText();
  ASSERT_NO_FATAL_FAILURE(testing::leaveAccountsToShell(t, "status.txt"));

  const auto after = testing::exportFile("ACCOUNT.DAT").where("ACCT_ID", acct);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(std::stoll(after[0].at("CHARGES")) * 100 - testing::cents(after[0].at("PAYMENTS")), balance + delta);
  for (const auto& r : testing::exportFile("TRANSACT.DAT").where("ACCT_ID", acct)) EXPECT_EQ(r.at("STATUS"), "*");
  std::string report;
  EXPECT_EQ(testing::runAdmin("check", &report), 0) << report;
}

}  // namespace
}  // namespace kvt
