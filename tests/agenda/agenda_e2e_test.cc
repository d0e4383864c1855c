// KVT_AGD end to end: the real programs in a real terminal (tmux), in a demo
// office, with a Hayes modem on a pseudo-terminal as COM1. The menu starts the
// agenda; a contact is added through the contact form, found with the locator
// and dialled with F4; labels for its keyword (F7) and letters from the demo
// letter (F9) are printed, the printed bytes checked; F10 goes back to the menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fake_modem.h"
#include "testing/files.h"
#include "testing/temp_dir.h"
#include "testing/tmux.h"

namespace kvt {
namespace {

namespace fs = std::filesystem;
using testing::TmuxSession;

const std::string kBin = KVT_BIN_DIR;

std::string blanks(std::size_t n) { return std::string(n, ' '); }

// A line of a label: CR, one blank, the text padded to its width, a blank, LF.
std::string labelLine(const std::string& text, std::size_t width) {
  return "\r " + text + blanks(width - text.size()) + " \n";
}

class AgendaEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string out;
    ASSERT_EQ(testing::runAdmin("demo office", &out), 0) << out;
    fs::current_path(dir.file("office"));
    // Rate, port, area code and dial prefix.
    testing::writeFile("COMM.SET",
                       "09600"
                       "1"
                       "217"
                       "9, ");
  }
  static bool rowShows(const TmuxSession& t, int n, const std::string& text) {
    return TmuxSession::waitUntil([&] { return t.row(n).find(text) != std::string::npos; });
  }
  // The selection: first name, last name and keyword of the contact added; F2 takes them.
  static void selectContact(TmuxSession& t) {
    t.sendText("Zoe");
    t.sendKey("Enter");
    t.sendText("Zylberman");
    t.sendKey("Enter");
    t.sendText("E2ETEST");
    t.sendKey("F2");
  }
  static bool printedSize(std::size_t n) {
    return TmuxSession::waitUntil([n] { return testing::readFile("PRINTER.OUT").size() >= n; });
  }
  testing::TempDir dir;
};

TEST_F(AgendaEndToEnd, AddsFindsDialsAndPrintsAContactFromTheMenu) {
  KVT_REQUIRE_TMUX();
  agd::testing::FakeModem modem;
  const std::string letter = testing::readFile("WELCOME.TXT");
  const std::string dear = "Dear ##&1\r\n";
  ASSERT_NE(letter.find(dear), std::string::npos);

  TmuxSession t;
  t.start("KVT_COM1=" + testing::shellQuote(modem.device()) + " " + testing::shellQuote(kBin + "/KVT_MNU"));
  ASSERT_TRUE(t.waitFor("O F F I C E   P R O G R A M S")) << t.captureText();
  t.sendText("g");
  ASSERT_TRUE(t.waitFor("R O L O D E X")) << t.captureText();

  // Add: every field from First to the memo; Tab on the memo saves.
  t.sendKey("IC");
  ASSERT_TRUE(t.waitFor("First  :")) << t.captureText();
  t.sendText("Zoe");
  t.sendKey("Enter");
  t.sendText("Zylberman");
  t.sendKeys({"Enter", "Right", "Right", "Enter", "Enter", "Enter", "Enter"});  // none chosen yet: Mr., Mrs.
  t.sendText("E2ETEST");
  t.sendKey("Enter");
  t.sendText("2175550199");
  t.sendKeys({"Enter", "Enter"});
  t.sendText("1 Main St");
  t.sendKey("Enter");
  t.sendText("Peoria");
  t.sendKey("Enter");
  t.sendText("IL");
  t.sendKey("Enter");
  t.sendText("61602");
  t.sendKeys({"Enter", "Enter", "Enter"});
  ASSERT_TRUE(rowShows(t, 7, "Record will be Added")) << t.captureText();
  t.sendKey("Tab");
  ASSERT_TRUE(t.waitFor("Zylberman Zoe")) << t.captureText();
  ASSERT_FALSE(t.captureText().find("First  :") != std::string::npos) << t.captureText();

  // The locator from the start of the list.
  t.sendKey("C-PPage");
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return t.captureText().find("Zylberman Zoe") == std::string::npos; }))
      << t.captureText();
  t.sendText("Zyl");
  ASSERT_TRUE(rowShows(t, 3, "Name: Zyl")) << t.captureText();
  ASSERT_TRUE(t.waitFor("Zylberman Zoe")) << t.captureText();

  // F4 dials the highlighted contact's first number, local to the area code.
  t.sendKey("F4");
  ASSERT_TRUE(rowShows(t, 24, "Press any key to Dial")) << t.captureText();
  t.sendText("x");
  ASSERT_TRUE(modem.waitHeard("ATDT9,555-0199\r")) << modem.heard();
  ASSERT_TRUE(rowShows(t, 24, "Dialing Zylberman, Zoe")) << t.captureText();
  t.sendKey("Escape");
  ASSERT_TRUE(modem.waitHeard("+++ATH0\r")) << modem.heard();
  ASSERT_TRUE(rowShows(t, 24, "Ins Add")) << t.captureText();

  // F7: labels for the contact's names and keyword.
  t.sendKey("F7");
  ASSERT_TRUE(t.waitFor("Keyword")) << t.captureText();
  selectContact(t);
  const std::string labels = std::string(1, '\0') + "\r\n" + labelLine("", 35) +
                             labelLine("Mrs. Zoe Zylberman       ", 35) + labelLine("1 Main St", 34) +
                             labelLine("Peoria, IL 61602", 34) + labelLine("", 18) + "\r" + "\r\r" + "\r";
  ASSERT_TRUE(printedSize(labels.size())) << t.captureText();
  ASSERT_TRUE(rowShows(t, 24, "Ins Add")) << t.captureText();
  EXPECT_EQ(testing::readFile("PRINTER.OUT"), labels);

  // F9: the selection, then the demo letter for each contact it takes.
  t.sendKey("F9");
  ASSERT_TRUE(t.waitFor("Keyword")) << t.captureText();
  selectContact(t);
  ASSERT_TRUE(t.waitFor("Select Letter for Mail-Merge")) << t.captureText();
  t.sendText("./");
  t.sendKey("Enter");
  t.sendText("WELCOME.TXT");
  t.sendKey("Enter");
  const std::string letterBytes =
      "Mrs. Zoe Zylberman\r\n\r\n1 Main St\r\nPeoria, IL 61602\r\n\r\n\r\n"
      "Dear Mrs. Zoe Zylberman,\r\n" +
      letter.substr(letter.find(dear) + dear.size()) + "\f\r";
  ASSERT_TRUE(printedSize(labels.size() + letterBytes.size())) << t.captureText();
  ASSERT_TRUE(rowShows(t, 24, "Ins Add")) << t.captureText();
  const std::string printed = testing::readFile("PRINTER.OUT");
  ASSERT_GE(printed.size(), labels.size());
  EXPECT_EQ(printed.substr(labels.size()), letterBytes);

  // F10: back to the menu.
  t.sendKey("F10");
  ASSERT_TRUE(t.waitFor("O F F I C E   P R O G R A M S")) << t.captureText();
}

}  // namespace
}  // namespace kvt
