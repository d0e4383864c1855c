// A new office end to end, on screens alone: the real programs in a real
// terminal (tmux), from the suite's menu, on an office made by kvt-admin init
// (no import, no demo). The first doctor in KVT_DOC; two procedures with their
// charges and their superbill lines in KVT_DEF; an account in KVT_ACC; a patient
// of it in KVT_PAT, whose two charges come from the superbill (both procedure
// lines marked); KVT_BIL bills them; back in KVT_ACC, the account's receipt is
// printed to PRINTER.OUT and its ledger card written to ACC_LGR.TXT. The office
// is then read back through kvt-admin: the charges billed with the procedures'
// amounts, the account's charges their whole-dollar sum, the books agreeing.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "accounts/account_table_pane.h"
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
using testing::lineWith;
using testing::TmuxSession;

const std::string kBin = KVT_BIN_DIR;

// The words of a line, blanks of any length between them.
std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

bool gone(const TmuxSession& t, const std::string& text) {
  return TmuxSession::waitUntil([&] { return t.captureText().find(text) == std::string::npos; });
}

bool rowShows(const TmuxSession& t, int row, const std::string& text) {
  return TmuxSession::waitUntil([&] { return t.row(row).find(text) != std::string::npos; });
}

std::string fileText(const std::string& path) { return fs::exists(path) ? testing::readFile(path) : ""; }

// The two procedures typed in: short name, code, description, the type of
// service's digit (its hot key) and the charge in whole dollars.
struct Procedure {
  std::string name, code, description, service, dollars;
};
const Procedure kVisit{"Office vis", "99213", "Office visit, established patient", "6", "65"};
const Procedure kFlu{"Flu shot", "90686", "Influenza vaccine", "0", "28"};

TEST(NewOfficeEndToEnd, AFirstPatientsSuperbillChargesAreBilledAndShownOnTheAccountsLedger) {
  KVT_REQUIRE_TMUX();
  testing::TempDir dir;
  fs::create_directory(dir.file("office"));
  fs::current_path(dir.file("office"));
  std::string out;
  ASSERT_EQ(testing::runAdmin("init", &out), 0) << out;

  const Date today = clock::today();
  const std::string todayText = Picture::date(8).format(today);

  // The pane runs without KVT_PRINTER: the receipt goes to PRINTER.OUT here.
  TmuxSession t;
  t.start("unset KVT_PRINTER; " + testing::shellQuote(kBin + "/KVT_MNU") + "; echo $? > status.txt");
  ASSERT_TRUE(t.waitFor("O F F I C E   P R O G R A M S")) << t.captureText();

  // dOctors: the empty file opens the form for the first doctor, number 01.
  t.sendText("o");
  ASSERT_TRUE(t.waitFor("D O C T O R S")) << t.captureText();
  ASSERT_TRUE(rowShows(t, 8, "Number     : 01")) << t.captureText();
  t.sendKey("Enter");
  t.sendText("Ellen");
  t.sendKey("Enter");
  t.sendText("Hartwell");
  t.sendKey("F2");
  ASSERT_TRUE(rowShows(t, 7, "Hartwell Ellen                01")) << t.captureText();
  t.sendKey("F10");
  ASSERT_TRUE(t.waitFor("O F F I C E   P R O G R A M S")) << t.captureText();

  // Definitions, Procedures: the empty list opens the form at once; the second
  // procedure is added with Ins.
  t.sendText("d");
  ASSERT_TRUE(t.waitFor("D E F I N I T I O N S")) << t.captureText();
  t.sendText("p");
  for (const Procedure* p : {&kVisit, &kFlu}) {
    if (p == &kFlu) t.sendKey("IC");
    ASSERT_TRUE(t.waitFor("Charge:")) << t.captureText();
    t.sendText(p->name);
    t.sendKey("Enter");
    t.sendText(p->code);
    t.sendKey("Enter");
    t.sendText(p->description);
    t.sendKey("Tab");
    t.sendText(p->service);
    t.sendText(p->dollars);
    t.sendKeys({"Enter", "Enter"});
    ASSERT_TRUE(gone(t, "Charge:")) << t.captureText();
    ASSERT_TRUE(t.waitFor(p->name + std::string(11 - p->name.size(), ' ') + p->code)) << t.captureText();
  }
  t.sendKey("F10");
  ASSERT_TRUE(gone(t, "Procedure:")) << t.captureText();

  // Superbill: a "P" line for each procedure, its text the short name.
  t.sendText("s");
  for (const Procedure* p : {&kVisit, &kFlu}) {
    if (p == &kFlu) t.sendKey("IC");
    ASSERT_TRUE(t.waitFor("Descr.:")) << t.captureText();
    t.sendText("p" + p->code);
    t.sendKeys({"Enter", "Enter", "Enter"});
    ASSERT_TRUE(gone(t, "Descr.:")) << t.captureText();
    ASSERT_TRUE(t.waitFor(p->name + std::string(22 - p->name.size(), ' ') + p->code + "    PRO")) << t.captureText();
  }
  t.sendKey("F10");
  ASSERT_TRUE(gone(t, "Code    Type")) << t.captureText();
  t.sendText("x");
  ASSERT_TRUE(t.waitFor("O F F I C E   P R O G R A M S")) << t.captureText();

  // Accounts: the empty table opens the account form at once.
  t.sendText("a");
  ASSERT_TRUE(t.waitFor("Insurance 1:")) << t.captureText();
  t.sendText("Mary");
  t.sendKey("Enter");
  t.sendText("Adams");
  t.sendKey("Enter");
  t.sendText("f");
  t.sendText("111223333");
  t.sendKey("Enter");
  t.sendText("12 Elm Street");
  t.sendKey("Enter");
  t.sendText("Springfield");
  t.sendKey("Enter");
  t.sendText("il");
  t.sendKey("Enter");
  t.sendText("62701");
  t.sendKey("F2");
  ASSERT_TRUE(rowShows(t, 7, "Adams Mary")) << t.captureText();
  t.sendKey("F10");
  ASSERT_TRUE(t.waitFor("Main menu .....")) << t.captureText();
  t.sendText("m");
  ASSERT_TRUE(t.waitFor("O F F I C E   P R O G R A M S")) << t.captureText();

  // Patients: the empty table opens the patient form; the account typed
  // proposes member 0 and the guarantor's names and address.
  t.sendText("p");
  ASSERT_TRUE(t.waitFor("Patient No.:")) << t.captureText();
  t.sendText("111223333");
  t.sendKey("Enter");
  ASSERT_TRUE(rowShows(t, 4, "Patient No.: 111-22-3333-0")) << t.captureText();
  ASSERT_TRUE(rowShows(t, 5, "Adams")) << t.captureText();
  t.sendKey("F2");
  ASSERT_TRUE(t.waitFor("P A T I E N T S")) << t.captureText();
  ASSERT_TRUE(rowShows(t, 7, "Adams, Mary                    111-22-3333-0")) << t.captureText();

  // F3: no charges yet; F4 the superbill, dated today, the doctor picked from
  // the list (none was accepted yet), both procedure lines marked.
  t.sendKey("F3");
  ASSERT_TRUE(t.waitFor("No charges yet")) << t.captureText();
  t.sendKey("F4");
  ASSERT_TRUE(t.waitFor("S U P E R B I L L   C H A R G E S")) << t.captureText();
  ASSERT_TRUE(rowShows(t, 11, "[ ]  PRO  " + kFlu.name)) << t.captureText();
  EXPECT_NE(t.row(5).find("Date    : " + todayText), std::string::npos) << t.captureText();
  t.sendKeys({"Enter", "Enter"});
  ASSERT_TRUE(t.waitFor("01  Ellen Hartwell")) << t.captureText();
  t.sendKey("Enter");
  ASSERT_TRUE(rowShows(t, 6, "Doctor  : 01  Ellen Hartwell")) << t.captureText();
  t.sendKeys({"Enter", "Down", "Space"});
  ASSERT_TRUE(rowShows(t, 21, "Marked:  2 procedure(s)")) << t.captureText();
  t.sendKey("F2");
  ASSERT_TRUE(t.waitFor("V I S I T S   A N D   C H A R G E S")) << t.captureText();
  ASSERT_TRUE(rowShows(t, 11, todayText + " 1 C  01 " + kFlu.name)) << t.captureText();
  EXPECT_NE(t.row(11).find("$28.00"), std::string::npos) << t.captureText();
  EXPECT_NE(t.row(12).find(todayText + " 2 C  01 " + kVisit.name), std::string::npos) << t.captureText();
  EXPECT_NE(t.row(12).find("$65.00"), std::string::npos) << t.captureText();
  t.sendKey("F10");
  ASSERT_TRUE(t.waitFor("F3 Visits")) << t.captureText();
  t.sendKey("F10");
  ASSERT_TRUE(t.waitFor("O F F I C E   P R O G R A M S")) << t.captureText();

  // Billing: both charges pending; F5 bills them all.
  t.sendText("b");
  ASSERT_TRUE(t.waitFor("Pending Transactions:    2")) << t.captureText();
  t.sendKey("F5");
  ASSERT_TRUE(t.waitFor("All PENDING ACCOUNTS were billed")) << t.captureText();
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitFor("O F F I C E   P R O G R A M S")) << t.captureText();

  // Accounts: the balance is the charges'; F4 prints the receipt over the range
  // proposed (this month to today); the office has no invoice message yet.
  t.sendText("a");
  ASSERT_TRUE(testing::barOn(t, "Adams Mary")) << t.captureText();
  EXPECT_NE(t.row(7).find("$93.00"), std::string::npos) << t.captureText();
  t.sendKey("F4");
  ASSERT_TRUE(rowShows(t, 13, "To Date  : " + todayText)) << t.captureText();
  t.sendKeys({"Enter", "Enter"});
  ASSERT_TRUE(t.waitFor("NO INVOICE MESSAGE IN FILE")) << t.captureText();
  t.sendKey("Enter");
  ASSERT_TRUE(TmuxSession::waitUntil([] { return fileText("PRINTER.OUT").find("Thank you.") != std::string::npos; }))
      << t.captureText();
  ASSERT_TRUE(rowShows(t, 24, "Rcpt")) << t.captureText();

  // Enter: the account form; F4 its ledger card over the same range.
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitFor("Insurance 1:")) << t.captureText();
  t.sendKey("F4");
  ASSERT_TRUE(rowShows(t, 13, "To Date  : " + todayText)) << t.captureText();
  t.sendKeys({"Enter", "Enter"});
  ASSERT_TRUE(t.waitFor("END OF LEDGER REPORT")) << t.captureText();
  EXPECT_NE(t.row(5).find("Balance:     $93.00"), std::string::npos) << t.captureText();
  EXPECT_NE(t.captureText().find("Account Total"), std::string::npos) << t.captureText();
  t.sendKey("F10");
  ASSERT_TRUE(t.waitFor("Insurance 1:")) << t.captureText();
  t.sendKey("F10");
  ASSERT_TRUE(rowShows(t, 24, "Rcpt")) << t.captureText();
  ASSERT_NO_FATAL_FAILURE(testing::leaveAccountsToShell(t, "status.txt"));

  // The ledger card's lines: number, date, transaction and "VIS", the
  // description, the charge in whole dollars and the running balance.
  const std::string day = words(todayText)[0];
  const std::string ledger = fileText("ACC_LGR.TXT");
  EXPECT_EQ(words(lineWith(ledger, {kFlu.name})),
            (std::vector<std::string>{"1", day, "01", "VIS", "Flu", "shot", "$28", "$28.00"}))
      << ledger;
  EXPECT_EQ(words(lineWith(ledger, {kVisit.name})),
            (std::vector<std::string>{"2", day, "02", "VIS", "Office", "vis", "$65", "$93.00"}))
      << ledger;

  // The receipt lists payments and adjustments only: with none, it shows the
  // account, its guarantor and address, and a total of $0.00, no charge.
  const std::string receipt = fileText("PRINTER.OUT");
  EXPECT_NE(receipt.find(" PAYMENT RECEIPT"), std::string::npos) << receipt;
  EXPECT_NE(lineWith(receipt, {"Account:"}).find("111-22-3333"), std::string::npos) << receipt;
  EXPECT_NE(receipt.find("Adams, Mary"), std::string::npos) << receipt;
  EXPECT_NE(receipt.find("Springfield, IL 62701-0000"), std::string::npos) << receipt;
  EXPECT_NE(lineWith(receipt, {"Total"}).find("$0.00"), std::string::npos) << receipt;
  EXPECT_EQ(receipt.find(kFlu.name), std::string::npos) << receipt;
  EXPECT_EQ(receipt.find(kVisit.name), std::string::npos) << receipt;

  // The files: two charges of the patient, billed, dated today, by doctor 1,
  // each with its procedure's charge; the account's charges their whole dollars.
  const testing::Export procedures = testing::exportFile("PROCED.DAT");
  std::map<std::string, std::int64_t> chargeOf;  // short name -> cents
  for (const auto& p : procedures.rows) chargeOf[p.at("SHORT")] = std::stoll(p.at("MED_CHRG")) * 100;
  ASSERT_EQ(chargeOf.size(), 2u);
  EXPECT_EQ(chargeOf[kVisit.name], 6500);
  EXPECT_EQ(chargeOf[kFlu.name], 2800);
  const testing::Export transactions = testing::exportFile("TRANSACT.DAT");
  ASSERT_EQ(transactions.rows.size(), 2u);
  std::int64_t dollars = 0;
  for (const auto& r : transactions.rows) {
    EXPECT_EQ(r.at("PAT_ID"), "1112233330");
    EXPECT_EQ(r.at("ACCT_ID"), "111223333");
    EXPECT_EQ(r.at("TYPE"), "C");
    EXPECT_EQ(r.at("STATUS"), "*");
    EXPECT_EQ(r.at("DATE"), isoDate(today));
    EXPECT_EQ(r.at("DOC_ID"), "1");
    ASSERT_EQ(chargeOf.count(r.at("DESCR")), 1u) << r.at("DESCR");
    EXPECT_EQ(testing::cents(r.at("AMOUNT")), chargeOf[r.at("DESCR")]) << r.at("DESCR");
    dollars += testing::cents(r.at("AMOUNT")) / 100;
  }
  EXPECT_NE(transactions.rows[0].at("DESCR"), transactions.rows[1].at("DESCR"));
  const testing::Export accounts = testing::exportFile("ACCOUNT.DAT");
  ASSERT_EQ(accounts.rows.size(), 1u);
  EXPECT_EQ(accounts.rows[0].at("CHARGES"), std::to_string(dollars));
  EXPECT_EQ(dollars, 93);

  std::string report;
  EXPECT_EQ(testing::runAdmin("check", &report), 0) << report;
  EXPECT_NE(report.find("books agree"), std::string::npos) << report;
}

}  // namespace
}  // namespace kvt
