// KVT_MNU end to end: the real binary in a real terminal (tmux). The menu is run
// from a folder of its own, beside a stand-in billing program, so that which
// programs exist is known whatever else has been built.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "testing/files.h"
#include "testing/temp_dir.h"
#include "testing/tmux.h"

namespace kvt {
namespace {

namespace fs = std::filesystem;
using testing::TmuxSession;

// Drives the launcher through tmux and judges it by its screen, the files it leaves and the
// terminal's state afterwards. The fixture builds bin and office folders in a temporary directory
// and works from office, so files written by relative name land there. startMenu has the shell
// record the exit status and terminal modes once the menu command ends, and expectTerminalRestored
// waits for those files. A test that runs the menu twice has to delete them in between.
class MenuEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir.file("bin"));
    fs::create_directory(dir.file("office"));
    fs::copy_file(std::string(KVT_BIN_DIR) + "/KVT_MNU", dir.file("bin/KVT_MNU"));
    // Writing the working directory shows both that the program ran and that it ran in the office
    // folder.
    std::ofstream(dir.file("bin/KVT_BIL")) << "#!/bin/sh\npwd > billing-started.txt\n";
    ::chmod(dir.file("bin/KVT_BIL").c_str(), 0755);
    fs::current_path(dir.file("office"));
  }
  void startMenu(TmuxSession& t) {
    t.start(testing::shellQuote(dir.file("bin/KVT_MNU")) + "; echo $? > status.txt; stty -a > stty.txt");
    ASSERT_TRUE(t.waitFor("O F F I C E   P R O G R A M S")) << t.captureText();
  }
  // The shell after the menu writes the menu's exit status, then the terminal's modes.
  void expectTerminalRestored(TmuxSession& t, const std::string& status) {
    const std::string stty = dir.file("office/stty.txt");
    // The shell writes stty.txt after status.txt, so content here means the status is complete.
    // The redirection creates the file empty first, hence the size test.
    ASSERT_TRUE(TmuxSession::waitUntil([&] { return fs::exists(stty) && fs::file_size(stty) > 0; })) << t.captureText();
    EXPECT_EQ(testing::readFile(dir.file("office/status.txt")), status + "\n");
    std::string modes = testing::readFile(stty);
    EXPECT_NE(modes.find(" icanon"), std::string::npos) << modes;
    EXPECT_EQ(modes.find("-icanon"), std::string::npos) << modes;
    // A normal terminal still lists modes such as -echonl, so the trailing space keeps them from
    // matching.
    EXPECT_EQ(modes.find("-echo "), std::string::npos) << modes;
    EXPECT_EQ(t.format("#{alternate_on}"), "0");
  }
  testing::TempDir dir;
};

TEST_F(MenuEndToEnd, ShowsTheMenuTellsAMissingProgramAndStartsAnInstalledOne) {
  KVT_REQUIRE_TMUX();
  TmuxSession t;
  startMenu(t);
  auto rows = t.capture();
  ASSERT_GE(rows.size(), 25u);
  std::string line9;
  for (int i = 0; i < 9; ++i) line9 += "─";
  EXPECT_EQ(rows[3].substr(rows[3].find("┌")), "┌" + line9 + " Main menu " + line9 + "┐") << rows[3];
  EXPECT_NE(rows[5].find("Accounts"), std::string::npos);
  EXPECT_TRUE(std::regex_match(rows[24], std::regex(" (Sun|Mon|Tue|Wed|Thu|Fri|Sat) [A-Z][a-z]{2} [ 0-9][0-9],[0-9]{4} "
                                                    "+[0-9]{1,4}k  [0-9]{2}:[0-9]{2}:[0-9]{2}")))
      << rows[24];
  auto cells = t.captureCells();
  // Cells count from 0: [3][24] is row 4, column 25, the box's top left corner.
  const auto& corner = cells[3][24];
  EXPECT_EQ(corner.text, "┌");
  EXPECT_EQ(corner.fg, 15);           // white
  EXPECT_EQ(corner.bg, 4);            // blue
  const auto& status = cells[24][1];  // the day name
  EXPECT_EQ(status.fg, 6);            // cyan on black
  EXPECT_EQ(status.bg, 0);
  EXPECT_EQ(cells[20][30].text, "░");  // the box's shadow

  t.sendText("a");
  ASSERT_TRUE(t.waitFor("Cannot start KVT_ACC: not installed - Press any key")) << t.captureText();
  t.sendKey("Enter");
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return t.captureText().find("Cannot start") == std::string::npos; }));
  EXPECT_TRUE(t.alive());

  t.sendKeys({"Down", "Enter"});  // Billing
  const std::string started = dir.file("office/billing-started.txt");
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return fs::exists(started) && fs::file_size(started) > 0; }))
      << t.captureText();
  EXPECT_EQ(testing::readFile(started), dir.file("office") + "\n");
  expectTerminalRestored(t, "0");
}

TEST_F(MenuEndToEnd, ExitLeavesTheSuiteAndSigtermRestoresTheTerminal) {
  KVT_REQUIRE_TMUX();
  {
    TmuxSession t;
    startMenu(t);
    t.sendText("x");
    expectTerminalRestored(t, "0");
  }
  // Files left from the first run would satisfy the wait at once, before the second menu had
  // ended.
  fs::remove(dir.file("office/stty.txt"));
  fs::remove(dir.file("office/status.txt"));
  TmuxSession t;
  startMenu(t);
  auto children = testing::childrenOf(t.pid());
  ASSERT_EQ(children.size(), 1u);
  ASSERT_EQ(::kill(children[0], SIGTERM), 0);
  // 143 is 128 + 15, the shell's status for a process ended by SIGTERM.
  expectTerminalRestored(t, "143");
}

}  // namespace
}  // namespace kvt
