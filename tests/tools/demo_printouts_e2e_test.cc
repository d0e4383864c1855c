// The demo office's printouts as PDFs, end to end: KVT_ACC in a real terminal
// (tmux) with KVT_PRINTER=pdf:DIR prints an account's label (F5), its payment
// receipt (F4) and its ledger card (Enter, F4, F4 in the ledger). Each printout
// is one new PDF in DIR, and pdftotext reads each one's text at its line and
// column. The receipt and the card print at 12 characters per inch, so they are
// read on a grid of 1/12 inch, on which a character at printed position p
// (from 1) stands in column p + 2 (from 0: the quarter-inch margin is three
// columns); the control strings of the demo's PRINT.SET take no room on a line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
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
using testing::barOn;
using testing::TmuxSession;

const std::string kBin = KVT_BIN_DIR;

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The first page's lines of a PDF, laid out on a grid of `points` per column.
std::vector<std::string> pageText(const std::string& pdf, const char* points) {
  std::string out;
  EXPECT_EQ(testing::runCommand("pdftotext -layout -fixed " + std::string(points) + " -l 1 " +
                                    testing::shellQuote(pdf) + " - 2>&1",
                                &out),
            0)
      << out;
  return lines(out);
}

// The index of the first line that holds text, or -1.
int lineOf(const std::vector<std::string>& page, const std::string& text) {
  for (std::size_t i = 0; i < page.size(); ++i)
    if (page[i].find(text) != std::string::npos) return int(i);
  return -1;
}

// The same for text printed at another pitch than the grid's, which pdftotext
// spreads out: blanks do not count.
int lineOfSpread(const std::vector<std::string>& page, std::string text) {
  auto squeeze = [](std::string s) {
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
  };
  text = squeeze(text);
  for (std::size_t i = 0; i < page.size(); ++i)
    if (squeeze(page[i]).find(text) != std::string::npos) return int(i);
  return -1;
}

std::string at(const std::vector<std::string>& page, int line, std::size_t column, std::size_t length) {
  if (line < 0 || std::size_t(line) >= page.size() || page[std::size_t(line)].size() < column) return "";
  return page[std::size_t(line)].substr(column, length);
}

std::string joined(const std::vector<std::string>& page) {
  std::string text;
  for (const std::string& l : page) text += l + "\n";
  return text;
}

std::string trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// The PDFs in dir.
std::vector<std::string> pdfs(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".pdf") found.push_back(e.path().string());
  std::sort(found.begin(), found.end());
  return found;
}

TEST(DemoPrintoutsEndToEnd, TheLabelReceiptAndLedgerCardAsPdfs) {
  KVT_REQUIRE_TMUX();
  if (testing::runCommand("command -v pdftotext >/dev/null && command -v pdfinfo >/dev/null") != 0)
    GTEST_SKIP() << "pdftotext or pdfinfo is missing (poppler-utils)";
  testing::TempDir dir;
  std::string out;
  ASSERT_EQ(testing::runAdmin("demo office", &out), 0) << out;
  fs::create_directory(dir.file("pdfs"));
  fs::current_path(dir.file("office"));

  // The account: one of a unique last name with payments billed since the from
  // date, the first of the month three months back (the demo's activity runs up
  // to yesterday, billed up to a few weeks ago).
  CalendarDate from = calendarDate(clock::today());
  from.month -= 3;
  if (from.month < 1) from.month += 12, --from.year;
  from.day = 1;
  const std::string fromIso = isoDate(*dayNumber(from.year, from.month, from.day));
  const auto twoDigits = [](int n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); };
  const std::string fromTyped = twoDigits(from.month) + "/01/" + twoDigits(from.year % 100);
  // The year of a printed date on or after it: the from date's or today's.
  const std::string year =
      "(" + std::to_string(from.year) + "|" + std::to_string(calendarDate(clock::today()).year) + ")";
  const testing::Export accounts = testing::exportFile("ACCOUNT.DAT");
  const testing::Export transactions = testing::exportFile("TRANSACT.DAT");
  std::map<std::string, std::string> account;
  std::vector<std::string> descriptions;  // of its payments and adjustments
  for (const auto& a : accounts.rows) {
    if (accounts.where("LAST", a.at("LAST")).size() != 1) continue;
    descriptions.clear();
    bool paid = false;
    for (const auto& r : transactions.where("ACCT_ID", a.at("ACCT_ID"))) {
      paid |= r.at("TYPE") == "P" && r.at("STATUS") == "*" && r.at("DATE") >= fromIso;
      if (r.at("TYPE") == "P" || r.at("TYPE") == "A") descriptions.push_back(r.at("DESCR"));
    }
    if (paid && !a.at("ADDRESS").empty()) {
      account = a;
      break;
    }
  }
  ASSERT_FALSE(account.empty()) << "no demo account has payments billed since " << fromIso;
  const std::string acct = account.at("ACCT_ID");
  const std::string number = acct.substr(0, 3) + "-" + acct.substr(3, 2) + "-" + acct.substr(5);
  const std::string logo1 = testing::exportFile("LOGO.SET").rows.at(0).at("LOGO1");
  const std::string printed = Picture::longDate().format(clock::today());

  TmuxSession t;
  t.start("KVT_PRINTER=" + testing::shellQuote("pdf:" + dir.file("pdfs")) + " " +
          testing::shellQuote(kBin + "/KVT_ACC"));
  ASSERT_TRUE(t.waitFor("P A T I E N T   A C C O U N T S")) << t.captureText();
  ASSERT_TRUE(barOn(t, "")) << t.captureText();
  t.sendText(account.at("LAST"));
  ASSERT_TRUE(barOn(t, account.at("LAST") + " " + account.at("FIRST"))) << t.captureText();
  // Waits for the next printout's file; the files in the order they were printed.
  std::vector<std::string> files;
  auto printedCount = [&](std::size_t n) {
    if (!TmuxSession::waitUntil([&] { return pdfs(dir.file("pdfs")).size() == n; })) return false;
    for (const std::string& f : pdfs(dir.file("pdfs")))
      if (std::find(files.begin(), files.end(), f) == files.end()) files.push_back(f);
    return true;
  };

  // F5: the label.
  t.sendKey("F5");
  ASSERT_TRUE(printedCount(1)) << t.captureText();

  // F4: the receipt from the from date, with the first message.
  t.sendKey("F4");
  ASSERT_TRUE(t.waitFor("From Date:")) << t.captureText();
  t.sendText(fromTyped);
  t.sendKeys({"Enter", "Enter"});
  ASSERT_TRUE(t.waitFor("Select the desired  MESSAGE  and press")) << t.captureText();
  t.sendKey("Enter");
  ASSERT_TRUE(printedCount(2)) << t.captureText();

  // Enter: the account's form; F4 its ledger from the from date; F4 prints it.
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return t.row(24).find("Rcpt") != std::string::npos; })) << t.captureText();
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitFor("F4 Account Ledger")) << t.captureText();
  t.sendKey("Enter");
  t.sendKey("F4");
  ASSERT_TRUE(t.waitFor("From Date:")) << t.captureText();
  t.sendText(fromTyped);
  t.sendKeys({"Enter", "Enter"});
  ASSERT_TRUE(t.waitFor("F4 Print")) << t.captureText();
  t.sendKey("F4");
  ASSERT_TRUE(printedCount(3)) << t.captureText();

  // Three files, named by program, printout and time, readable and writable by
  // owner and group; the label on a 4 x 1 inch page, the receipt and the card
  // on Letter.
  ASSERT_EQ(files.size(), 3u);
  const char* kinds[] = {"label", "receipt", "ledger"};
  const char* sizes[] = {"288 x 72 pts", "612 x 792 pts", "612 x 792 pts"};
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& f = files[i];
    const std::regex name("KVT_ACC-" + std::string(kinds[i]) + "-[0-9]{8}-[0-9]{6}(-[0-9]+)?\\.pdf");
    EXPECT_TRUE(std::regex_match(fs::path(f).filename().string(), name)) << f;
    std::string said;
    EXPECT_EQ(testing::runCommand("pdfinfo " + testing::shellQuote(f) + " 2>&1", &said), 0) << said;
    EXPECT_NE(said.find(sizes[i]), std::string::npos) << said;
    struct stat st;
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u) << f;
  }

  // The label: three lines, one under the other, from the same column.
  {
    SCOPED_TRACE("label");
    const std::vector<std::string> page = pageText(files[0], "7.2");
    const std::string title = account.at("SEX") == "M" ? "Mr. " : account.at("SEX") == "F" ? "Ms. " : "";
    const int first = lineOf(page, title + account.at("FIRST") + " " + account.at("LAST"));
    ASSERT_GE(first, 0) << joined(page);
    const std::size_t column = page[std::size_t(first)].find_first_not_of(' ');
    EXPECT_EQ(at(page, first + 1, column, account.at("ADDRESS").size()), account.at("ADDRESS"));
    const std::string city = account.at("CITY") + "  " + account.at("STATE") + " ";
    EXPECT_EQ(at(page, first + 2, column, city.size()), city);
  }

  // The receipt: its header lines and the first listed payment.
  {
    SCOPED_TRACE("receipt");
    const std::vector<std::string> page = pageText(files[1], "6");
    const int top = lineOfSpread(page, logo1);  // printed line 2
    ASSERT_GE(top, 0) << joined(page);
    EXPECT_EQ(at(page, top + 6, 11, printed.size()), printed);  // line 8, position 9
    EXPECT_NE(page[std::size_t(top + 6)].find("Page 1"), std::string::npos);
    EXPECT_NE(page[std::size_t(top + 8)].find("PAYMENT"), std::string::npos);  // line 10, in wide print
    EXPECT_EQ(at(page, top + 11, 11, 19), "Account:" + number);                // line 13
    const std::string nameLine = account.at("LAST") + ", " + account.at("FIRST");
    EXPECT_EQ(at(page, top + 12, 20, nameLine.size()), nameLine);
    EXPECT_EQ(trimmed(at(page, top + 13, 20, 26)), account.at("ADDRESS").substr(0, 26));
    // Line 19 the column heads, line 21 the first payment or adjustment.
    EXPECT_EQ(at(page, top + 17, 12, 4), "Date");
    EXPECT_EQ(at(page, top + 17, 30, 11), "Description");
    EXPECT_EQ(at(page, top + 17, 82, 6), "Amount");
    EXPECT_TRUE(std::regex_match(at(page, top + 19, 12, 11), std::regex("[A-Z][a-z]{2} [ 0-9][0-9]," + year)))
        << page[std::size_t(top + 19)];
    const std::string descr = trimmed(at(page, top + 19, 30, 30));
    EXPECT_NE(std::find_if(descriptions.begin(), descriptions.end(),
                           [&](const std::string& d) { return d.substr(0, 30) == descr; }),
              descriptions.end())
        << "'" << descr << "' is none of the account's payments";
    EXPECT_TRUE(std::regex_match(at(page, top + 19, 79, 9), std::regex(" *\\$[0-9,]+\\.[0-9]{2}")))
        << page[std::size_t(top + 19)];
  }

  // The ledger card: the account block and the table, whose bars stand under
  // the corners of its rules.
  {
    SCOPED_TRACE("ledger card");
    const std::vector<std::string> page = pageText(files[2], "6");
    const int top = lineOfSpread(page, logo1);
    ASSERT_GE(top, 0) << joined(page);
    EXPECT_NE(page[std::size_t(top + 8)].find("LEDGER"), std::string::npos);
    EXPECT_EQ(at(page, top + 11, 6, 19), "Account:" + number);  // line 13, position 4
    EXPECT_EQ(at(page, top + 11, 64, account.at("LAST").size() + 1), account.at("LAST") + ",");
    EXPECT_EQ(trimmed(at(page, top + 12, 64, 26)), account.at("ADDRESS").substr(0, 26));
    EXPECT_EQ(at(page, top + 13, 6, 8), "Balance:");
    EXPECT_EQ(at(page, top + 13, 64, account.at("CITY").size() + 1), account.at("CITY") + ",");
    const std::string rule = page[std::size_t(top + 16)];
    EXPECT_EQ(rule.find('+'), 6u) << rule;
    EXPECT_EQ(at(page, top + 17, 6, 9), "| No | Da");
    for (int row = top + 17; row <= top + 20; ++row) {
      if (row == top + 18) continue;  // the rule under the heads
      for (std::size_t c = 0; c < rule.size(); ++c)
        if (rule[c] == '+') {
          EXPECT_EQ(at(page, row, c, 1), "|") << "column " << c << " of " << page[std::size_t(row)];
        }
    }
    EXPECT_TRUE(std::regex_match(at(page, top + 19, 13, 11), std::regex("[A-Z][a-z]{2} [ 0-9][0-9]," + year)))
        << page[std::size_t(top + 19)];
  }
}

}  // namespace
}  // namespace kvt
