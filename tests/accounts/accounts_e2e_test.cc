// KVT_ACC end to end: the real programs in a real terminal (tmux), in a demo
// office. The menu starts the accounts program; an account is added through the
// account form, found with the locator, changed and deleted; the program hands
// back to the menu, and the account file is read back with kvt-admin.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "account_table_pane.h"
#include "testing/export.h"
#include "testing/files.h"
#include "testing/temp_dir.h"
#include "testing/tmux.h"

namespace kvt {
namespace {

namespace fs = std::filesystem;
using testing::barOn;
using testing::barRow;
using testing::kFirstLine;
using testing::kPageRows;
using testing::listRowOf;
using testing::TmuxSession;

const std::string kBin = KVT_BIN_DIR;
constexpr int kTitleRow = 6;  // the account form's title

testing::Export exportAccounts() { return testing::exportFile("ACCOUNT.DAT"); }

std::vector<std::map<std::string, std::string>> withAccountId(const testing::Export& e, const std::string& id) {
  return e.where("ACCT_ID", id);
}

class AccountsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string out;
    ASSERT_EQ(testing::runAdmin("demo office", &out), 0) << out;
    fs::current_path(dir.file("office"));
  }

  // Waits until screen row n shows text (anywhere in the row).
  static bool rowShows(const TmuxSession& t, int n, const std::string& text) {
    return TmuxSession::waitUntil([&] { return t.row(n).find(text) != std::string::npos; });
  }

  testing::TempDir dir;
};

TEST_F(AccountsEndToEnd, AddsFindsChangesAndDeletesAnAccountFromTheMenu) {
  KVT_REQUIRE_TMUX();
  const std::string kId = "123456780";
  const testing::Export demo = exportAccounts();
  ASSERT_EQ(demo.rows.size(), 40u);
  ASSERT_TRUE(withAccountId(demo, kId).empty()) << "the demo office already has account " << kId;
  for (const auto& r : demo.rows) ASSERT_NE(r.at("LAST"), "Zylberman");

  TmuxSession t;
  t.start(testing::shellQuote(kBin + "/KVT_MNU") + "; echo $? > status.txt");
  ASSERT_TRUE(t.waitFor("O F F I C E   P R O G R A M S")) << t.captureText();
  t.sendText("a");
  ASSERT_TRUE(t.waitFor("P A T I E N T   A C C O U N T S")) << t.captureText();
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return barRow(t) == kFirstLine; })) << t.captureText();

  // Add: a printable key on the form's hidden first field is typed into First.
  t.sendKey("IC");
  ASSERT_TRUE(t.waitFor(" First      :")) << t.captureText();
  t.sendText("Zoe");
  ASSERT_TRUE(rowShows(t, kTitleRow, "Account will be Added")) << t.captureText();
  t.sendKey("Enter");
  t.sendText("Zylberman");
  t.sendKey("Enter");
  t.sendText("f");  // the menu's hot letter picks Female and goes on
  t.sendText(kId);
  t.sendKey("Enter");
  for (const char* text : {"12 Quarry Lane", "Auburn", "il", "62615", "4321", "2175550199", "Quarry Works", "1", "2"}) {
    t.sendText(text);
    t.sendKey("Enter");
  }
  // The pause field is current once Insurance 2 has passed its check.
  ASSERT_TRUE(rowShows(t, 20, "Insurance 2: 002  Medicare Part B")) << t.captureText();
  EXPECT_NE(t.row(19).find("Insurance 1: 001  Heartland Blue Plan"), std::string::npos) << t.captureText();
  EXPECT_NE(t.row(11).find("SS No      : 123-45-6780"), std::string::npos) << t.captureText();
  EXPECT_NE(t.row(15).find("State      : IL        Zip : 62615-4321"), std::string::npos) << t.captureText();
  EXPECT_NE(t.row(16).find("Phone      : (217) 555-0199"), std::string::npos) << t.captureText();
  t.sendKey("Enter");
  ASSERT_TRUE(barOn(t, "Zylberman Zoe                 12 Quarry Lane, Auburn                $0.00")) << t.captureText();

  {
    const auto added = withAccountId(exportAccounts(), kId);
    ASSERT_EQ(added.size(), 1u);
    const std::map<std::string, std::string> want = {{"FIRST", "Zoe"},
                                                     {"LAST", "Zylberman"},
                                                     {"SEX", "F"},
                                                     {"ADDRESS", "12 Quarry Lane"},
                                                     {"CITY", "Auburn"},
                                                     {"STATE", "IL"},
                                                     {"ZIP", "62615"},
                                                     {"ZIP4", "4321"},
                                                     {"PHONE", "2175550199"},
                                                     {"EMPLOYMENT", "Quarry Works"},
                                                     {"INSURANCE1", "1"},
                                                     {"INSURANCE2", "2"}};
    for (const auto& [name, value] : want) EXPECT_EQ(added[0].at(name), value) << name;
  }

  // The locator: from the first page, "Zyl" puts the bar on the new account.
  t.sendKey("C-PPage");
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return barRow(t) == kFirstLine && listRowOf(t, "Zylberman") == 0; }))
      << t.captureText();
  t.sendText("Zyl");
  ASSERT_TRUE(rowShows(t, 3, "Account Name: Zyl")) << t.captureText();
  ASSERT_TRUE(barOn(t, "Zylberman Zoe")) << t.captureText();

  // Change: Enter opens the form on the account; the title keeps the last
  // form's message until the first key.
  t.sendKey("Enter");
  ASSERT_TRUE(rowShows(t, 9, "Last       : Zylberman")) << t.captureText();
  ASSERT_TRUE(rowShows(t, kTitleRow, "Account will be Added")) << t.captureText();
  // First, Last, Sex, SS No and Address: then City (the first key is not lost).
  t.sendKeys({"Enter", "Enter", "Enter", "Enter", "Enter"});
  t.sendText("Chatham");
  ASSERT_TRUE(rowShows(t, 14, "City       : Chatham")) << t.captureText();
  EXPECT_NE(t.row(kTitleRow).find("Account will be Changed"), std::string::npos) << t.captureText();
  t.sendKey("F2");
  ASSERT_TRUE(barOn(t, "Zylberman Zoe                 12 Quarry Lane, Chatham")) << t.captureText();

  // Delete: the form asks from the start, and one Enter deletes.
  t.sendKey("DC");
  ASSERT_TRUE(rowShows(t, 9, "Last       : Zylberman")) << t.captureText();
  ASSERT_TRUE(rowShows(t, kTitleRow, "Press Enter to Delete")) << t.captureText();
  EXPECT_NE(t.row(14).find("City       : Chatham"), std::string::npos) << t.captureText();
  t.sendKey("Enter");
  // The form is gone and the page filled again without the account.
  ASSERT_TRUE(TmuxSession::waitUntil([&] {
    return t.row(5).find("Name                          Address") != std::string::npos &&
           !t.row(kFirstLine + kPageRows - 1).empty() && t.captureText().find("Zylberman") == std::string::npos;
  })) << t.captureText();

  // Back to the menu through the exit menu, and out of the suite.
  ASSERT_NO_FATAL_FAILURE(testing::leaveAccountsToShell(t, dir.file("office/status.txt")));

  // The file holds the demo's 40 accounts as they were, and the books agree.
  const testing::Export after = exportAccounts();
  EXPECT_EQ(after.header, demo.header);
  auto sorted = [](std::vector<std::map<std::string, std::string>> rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
  };
  EXPECT_EQ(sorted(after.rows), sorted(demo.rows));
  EXPECT_TRUE(withAccountId(after, kId).empty());
  std::string report;
  EXPECT_EQ(testing::runAdmin("check", &report), 0) << report;
}

// The cursor's screen row and column (from 1), as tmux reports it.
std::string cursorOf(const TmuxSession& t) {
  const std::string yx = t.format("#{cursor_y},#{cursor_x}");
  const std::size_t comma = yx.find(',');
  if (comma == std::string::npos) return yx;
  return std::to_string(std::stoi(yx.substr(0, comma)) + 1) + "," + std::to_string(std::stoi(yx.substr(comma + 1)) + 1);
}

bool cursorComesTo(const TmuxSession& t, const std::string& rowCol) {
  return TmuxSession::waitUntil([&] { return cursorOf(t) == rowCol; });
}

TEST_F(AccountsEndToEnd, EscCtrlCAndTheFirstKeyOfAFormLoseNothing) {
  KVT_REQUIRE_TMUX();
  const testing::Export demo = exportAccounts();
  TmuxSession t;
  t.start(testing::shellQuote(kBin + "/KVT_ACC"));
  ASSERT_TRUE(t.waitFor("P A T I E N T   A C C O U N T S")) << t.captureText();
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return barRow(t) == kFirstLine; })) << t.captureText();
  const std::string firstLine = t.row(kFirstLine);

  // Esc: the cursor in the locator, the bar still on the list; F5 then acts.
  t.sendKey("Escape");
  ASSERT_TRUE(cursorComesTo(t, "3,17")) << cursorOf(t) << "\n" << t.captureText();
  EXPECT_EQ(barRow(t), kFirstLine) << t.captureText();
  t.sendKey("Down");
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return barRow(t) == kFirstLine + 1; })) << t.captureText();
  t.sendKey("Up");
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return barRow(t) == kFirstLine; })) << t.captureText();
  // Up on the top line: the locator too, and typing there finds the account.
  t.sendKey("Up");
  ASSERT_TRUE(cursorComesTo(t, "3,17")) << cursorOf(t) << "\n" << t.captureText();
  EXPECT_EQ(barRow(t), kFirstLine) << t.captureText();

  // The account form: its first key is not lost. Enter leaves First for Last.
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitFor("F3 Account Members")) << t.captureText();
  t.sendKey("Enter");
  ASSERT_TRUE(cursorComesTo(t, "9,30")) << cursorOf(t) << "\n" << t.captureText();
  // Ctrl-C is a key that does nothing: the half-typed form stays.
  t.sendText("Hal");
  ASSERT_TRUE(t.waitFor("Last       : Hal ")) << t.captureText();
  t.sendKey("C-c");
  t.sendText("e");
  ASSERT_TRUE(t.waitFor("Last       : Hale ")) << t.captureText();
  EXPECT_TRUE(t.alive());
  t.sendKey("F10");
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return t.row(kFirstLine) == firstLine; })) << t.captureText();

  // A character of the code page is typed and kept as its byte: Café as the
  // First of an account with both insurers (the form passes them at F2).
  std::string last, first;
  for (const auto& r : demo.rows)
    if (last.empty() && r.at("INSURANCE1") != "0" && r.at("INSURANCE2") != "0") {
      last = r.at("LAST");
      first = r.at("FIRST");
    }
  ASSERT_FALSE(last.empty()) << "the demo office has no account with two insurers";
  t.sendText(last);
  ASSERT_TRUE(barOn(t, last + " " + first)) << t.captureText();
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitFor("F3 Account Members")) << t.captureText();
  t.sendText("Caf\xc3\xa9");
  ASSERT_TRUE(t.waitFor("First      : Caf\xc3\xa9 ")) << t.captureText();
  // A character the code page lacks is refused.
  t.sendText("\xe2\x82\xac");
  t.sendKey("F2");
  ASSERT_TRUE(barOn(t, last + " Caf\xc3\xa9")) << t.captureText();
  EXPECT_TRUE(t.alive());
  const testing::Export after = exportAccounts();
  int cafe = 0;
  for (const auto& r : after.rows) cafe += r.at("FIRST") == "Caf\xc3\xa9";
  EXPECT_EQ(cafe, 1);
  EXPECT_EQ(after.rows.size(), demo.rows.size());
}

// A spreadsheet's UTF-8 CSV (a byte-order mark, a quoted header, CRLF line ends)
// with accented names is imported, and the account table shows the names as the
// spreadsheet wrote them; the export gives them back as that UTF-8.
TEST_F(AccountsEndToEnd, ASpreadsheetsAccentedNamesShowAsTyped) {
  KVT_REQUIRE_TMUX();
  testing::writeFile("sheet.csv",
                     "\xef\xbb\xbf\"ACCT_ID\",\"ADDRESS\",\"CITY\",\"STATE\",\"ZIP\",\"ZIP4\",\"PHONE\",\"FIRST\","
                     "\"LAST\","
                     "\"SEX\",\"EMPLOYMENT\",\"CHARGES\",\"PAYMENTS\",\"INSURANCE1\",\"INSURANCE2\"\r\n"
                     "987654320,\"12 Elm Street\",Springfield,IL,62704,0,2175550199,\"Jos\xc3\xa9\",\"Mu\xc3\xb1oz\","
                     "M,,0,0,0,0\r\n");
  std::string out;
  ASSERT_EQ(testing::runAdmin("import ACCOUNT.DAT sheet.csv", &out), 0) << out;
  const testing::Export after = exportAccounts();
  const auto rows = withAccountId(after, "987654320");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("FIRST"), "Jos\xc3\xa9");
  EXPECT_EQ(rows[0].at("LAST"), "Mu\xc3\xb1oz");

  TmuxSession t;
  t.start(testing::shellQuote(kBin + "/KVT_ACC"));
  ASSERT_TRUE(t.waitFor("P A T I E N T   A C C O U N T S")) << t.captureText();
  t.sendText("Mu");
  ASSERT_TRUE(barOn(t, "Mu\xc3\xb1oz Jos\xc3\xa9")) << t.captureText();
}

}  // namespace
}  // namespace kvt
