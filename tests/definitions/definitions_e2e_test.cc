// KVT_DEF end to end: the real programs in a real terminal (tmux), in a demo
// office. The suite's menu starts the definitions program; a procedure, a
// diagnosis, a medication with two contraindications picked from the selection
// list, a habit, a chest finding and two superbill lines are typed in, F4
// prints the superbill; eXit hands back to the menu, and kvt-admin's export
// shows what was typed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/export.h"
#include "testing/files.h"
#include "testing/temp_dir.h"
#include "testing/tmux.h"

namespace kvt {
namespace {

namespace fs = std::filesystem;
using testing::TmuxSession;

const std::string kBin = KVT_BIN_DIR;

class DefinitionsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string out;
    ASSERT_EQ(testing::runAdmin("demo office", &out), 0) << out;
    fs::current_path(dir.file("office"));
  }
  static bool gone(const TmuxSession& t, const std::string& text) {
    return TmuxSession::waitUntil([&] { return t.captureText().find(text) == std::string::npos; });
  }
  static std::string fileText(const std::string& path) { return fs::exists(path) ? testing::readFile(path) : ""; }

  testing::TempDir dir;
};

TEST_F(DefinitionsEndToEnd, TypesEveryKindOfDefinitionAndPrintsTheSuperbill) {
  KVT_REQUIRE_TMUX();
  for (const char* file : {"PROCED.DAT", "DIAGNOS.DAT", "DEFINES.DAT"})
    for (const auto& r : testing::exportFile(file).rows)
      for (const auto& [column, value] : r) ASSERT_EQ(value.find("ZZ"), std::string::npos) << file;
  const std::string printed = dir.file("office/printed.out");

  TmuxSession t;
  t.start("KVT_PRINTER=" + testing::shellQuote(printed) + " " + testing::shellQuote(kBin + "/KVT_MNU") +
          "; echo $? > status.txt");
  ASSERT_TRUE(t.waitFor("O F F I C E   P R O G R A M S")) << t.captureText();
  t.sendText("d");
  ASSERT_TRUE(t.waitFor("D E F I N I T I O N S")) << t.captureText();

  // A procedure: type of service "0", the last of the choice.
  t.sendText("p");
  ASSERT_TRUE(t.waitFor("Procedure:")) << t.captureText();
  t.sendKey("IC");
  ASSERT_TRUE(t.waitFor("Type of")) << t.captureText();
  t.sendText("ZZ visit");
  t.sendKey("Enter");
  t.sendText("ZZ100");
  t.sendKey("Enter");
  t.sendText("Test visit");
  t.sendKeys({"Tab", "End", "Enter"});
  t.sendText("45");
  t.sendKeys({"Enter", "Enter"});
  ASSERT_TRUE(gone(t, "Type of")) << t.captureText();
  ASSERT_TRUE(t.waitFor("ZZ visit")) << t.captureText();
  t.sendKey("F10");
  ASSERT_TRUE(gone(t, "Procedure:")) << t.captureText();

  // A diagnosis.
  t.sendText("d");
  ASSERT_TRUE(t.waitFor(" Diagnosis:")) << t.captureText();
  t.sendKey("IC");
  ASSERT_TRUE(t.waitFor("Diagnosis  :")) << t.captureText();
  t.sendText("ZZ fever");
  t.sendKey("Enter");
  t.sendText("ZZ1.0");
  t.sendKey("Enter");
  t.sendText("Test fever");
  t.sendKeys({"Tab", "Enter"});
  ASSERT_TRUE(gone(t, "Diagnosis  :")) << t.captureText();
  t.sendKey("F10");
  ASSERT_TRUE(gone(t, " Diagnosis:")) << t.captureText();

  // A medication: each contraindication typed opens the selection list at the
  // nearest name, and Enter picks it; the third is left empty.
  t.sendText("m");
  ASSERT_TRUE(t.waitFor("Medication:")) << t.captureText();
  t.sendKey("IC");
  ASSERT_TRUE(t.waitFor("Contraindications:")) << t.captureText();
  t.sendText("ZZ tablets");
  t.sendKeys({"Enter", "Enter"});
  t.sendText("One a day");
  t.sendKey("Tab");
  for (const char* name : {"ZZ fever", "Asthma"}) {
    t.sendText(name);
    t.sendKey("Enter");
    ASSERT_TRUE(t.waitFor(" Diagnosis: ")) << t.captureText();
    t.sendKey("Enter");
    ASSERT_TRUE(gone(t, " Diagnosis: ")) << t.captureText();
  }
  t.sendKeys({"Enter", "Enter"});
  ASSERT_TRUE(gone(t, "Contraindications:")) << t.captureText();
  t.sendKey("F10");
  ASSERT_TRUE(gone(t, "Medication:")) << t.captureText();

  // A habit, and a chest finding through the physical-exam menu.
  t.sendText("h");
  ASSERT_TRUE(t.waitFor("Habits")) << t.captureText();
  t.sendKey("IC");
  ASSERT_TRUE(t.waitFor("Code       :")) << t.captureText();
  t.sendText("ZZHABIT");
  t.sendKey("Enter");
  t.sendText("Test habit");
  t.sendKeys({"Enter", "Enter"});
  ASSERT_TRUE(gone(t, "Code       :")) << t.captureText();
  t.sendKey("F10");
  t.sendText("y");
  ASSERT_TRUE(t.waitFor(" Chest .... ")) << t.captureText();
  t.sendText("c");
  ASSERT_TRUE(t.waitFor("Chest       :")) << t.captureText();
  t.sendKey("IC");
  ASSERT_TRUE(t.waitFor("Code       :")) << t.captureText();
  t.sendText("ZZCHEST");
  t.sendKey("Enter");
  t.sendText("Test finding");
  t.sendKeys({"Enter", "Enter"});
  ASSERT_TRUE(gone(t, "Code       :")) << t.captureText();
  t.sendKey("F10");
  ASSERT_TRUE(gone(t, "Chest       :")) << t.captureText();
  t.sendKey("Escape");
  ASSERT_TRUE(gone(t, " Chest .... ")) << t.captureText();

  // Two superbill lines, their texts the defaults, and the sample printed.
  t.sendText("s");
  ASSERT_TRUE(t.waitFor("Print Sample")) << t.captureText();
  for (const char* line : {"dZZ1.0", "pZZ100"}) {
    t.sendKey("IC");
    ASSERT_TRUE(t.waitFor("Descr.:")) << t.captureText();
    t.sendText(line);
    t.sendKeys({"Enter", "Enter", "Enter"});
    ASSERT_TRUE(gone(t, "Descr.:")) << t.captureText();
  }
  t.sendKey("F4");
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return fileText(printed).find("ZZ visit") != std::string::npos; }))
      << t.captureText();
  t.sendKey("F10");
  ASSERT_TRUE(gone(t, "Print Sample")) << t.captureText();

  // eXit: back to the suite's menu, and out of it.
  t.sendText("x");
  ASSERT_TRUE(t.waitFor("O F F I C E   P R O G R A M S")) << t.captureText();
  t.sendText("x");
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return fileText("status.txt") == "0\n"; })) << t.captureText();

  // The superbill as the printout starts it: the cyan control string of
  // PRINT.SET, a line feed, then the letterhead lines, each after a CR.
  const std::string bytes = fileText(printed);
  ASSERT_GT(bytes.size(), 7u);
  EXPECT_EQ(bytes.substr(5, 2), "\n\r");
  EXPECT_NE(bytes.find("PLEASE RETURN THIS FORM TO THE RECEPTIONIST"), std::string::npos);
  EXPECT_NE(bytes.find("ZZ fever"), std::string::npos);

  const testing::Export procedures = testing::exportFile("PROCED.DAT");
  ASSERT_EQ(procedures.where("PROC", "ZZ100").size(), 1u);
  const auto p = procedures.where("PROC", "ZZ100")[0];  // a copy: where() returns a new vector
  EXPECT_EQ(p.at("SHORT"), "ZZ visit");
  EXPECT_EQ(p.at("TYPE"), "0");
  EXPECT_EQ(p.at("DESCRIPTION"), "Test visit");
  const testing::Export diagnoses = testing::exportFile("DIAGNOS.DAT");
  ASSERT_EQ(diagnoses.where("CODE", "ZZ1.0").size(), 1u);
  EXPECT_EQ(diagnoses.where("CODE", "ZZ1.0")[0].at("DIAGNOSIS"), "ZZ fever");
  const testing::Export medications = testing::exportFile("MEDICAT.DAT");
  ASSERT_EQ(medications.where("MEDICATION", "ZZ tablets").size(), 1u);
  const auto m = medications.where("MEDICATION", "ZZ tablets")[0];
  EXPECT_EQ(m.at("CONTRA1"), "ZZ1.0");
  EXPECT_EQ(m.at("CONTRA2"), "J45.909");
  EXPECT_EQ(m.at("CONTRA3"), "0");
  EXPECT_EQ(m.at("DOSAGE"), "One a day");
  const testing::Export definitions = testing::exportFile("DEFINES.DAT");
  ASSERT_EQ(definitions.where("CODE", "ZZHABIT").size(), 1u);
  EXPECT_EQ(definitions.where("CODE", "ZZHABIT")[0].at("TYPE"), "B");
  ASSERT_EQ(definitions.where("CODE", "ZZCHEST").size(), 1u);
  EXPECT_EQ(definitions.where("CODE", "ZZCHEST")[0].at("TYPE"), "C");
  const testing::Export lines = testing::exportFile("SBILL.DAT");
  ASSERT_EQ(lines.where("CODE", "ZZ1.0").size(), 1u);
  EXPECT_EQ(lines.where("CODE", "ZZ1.0")[0].at("DESCR"), "ZZ fever");
  EXPECT_EQ(lines.where("CODE", "ZZ1.0")[0].at("TYPE"), "D");
  ASSERT_EQ(lines.where("CODE", "ZZ100").size(), 1u);
  EXPECT_EQ(lines.where("CODE", "ZZ100")[0].at("DESCR"), "ZZ visit");
  EXPECT_EQ(lines.where("CODE", "ZZ100")[0].at("TYPE"), "P");
}

// KVT_DEF alone in a folder, without the suite's menu beside it: eXit tells
// why the menu could not be started and the definitions menu goes on, its
// files open again.
TEST_F(DefinitionsEndToEnd, AFailedHandOverKeepsTheMenuAndItsFiles) {
  KVT_REQUIRE_TMUX();
  const std::string alone = dir.file("alone");
  fs::create_directory(alone);
  fs::copy_file(kBin + "/KVT_DEF", alone + "/KVT_DEF");
  TmuxSession t;
  t.start(testing::shellQuote(alone + "/KVT_DEF") + "; echo $? > status.txt");
  ASSERT_TRUE(t.waitFor("D E F I N I T I O N S")) << t.captureText();
  t.sendText("x");
  ASSERT_TRUE(t.waitFor("Cannot start KVT_MNU")) << t.captureText();
  t.sendKey("Enter");
  ASSERT_TRUE(gone(t, "Cannot start KVT_MNU")) << t.captureText();
  // The bar is still on eXit; the lists work on their reopened files.
  t.sendText("d");
  ASSERT_TRUE(t.waitFor(" Diagnosis:")) << t.captureText();
  t.sendText("Hyp");  // the locator: a key lookup in the reopened file
  ASSERT_TRUE(t.waitFor("Hypertension")) << t.captureText();
  t.sendKey("F10");
  ASSERT_TRUE(gone(t, "Hypertension")) << t.captureText();
  EXPECT_FALSE(fs::exists("status.txt"));  // still running
}

// A printer that keeps the program waiting (a spooler that takes its time): the
// "Sorting Data" window is on the terminal while the superbill prints, and a key
// pressed meanwhile (F10, which would leave the list) is not acted on afterwards.
TEST_F(DefinitionsEndToEnd, TheSortingDataWindowIsSeenWhileASlowPrinterPrints) {
  KVT_REQUIRE_TMUX();
  const std::string printed = dir.file("office/printed.out");
  TmuxSession t;
  t.start("KVT_PRINTER=" + testing::shellQuote("|sleep 3; cat > " + testing::shellQuote(printed)) + " " +
          testing::shellQuote(kBin + "/KVT_DEF"));
  ASSERT_TRUE(t.waitFor("D E F I N I T I O N S")) << t.captureText();
  t.sendText("s");
  ASSERT_TRUE(t.waitFor("Print Sample")) << t.captureText();
  t.sendKey("F4");
  ASSERT_TRUE(t.waitFor("Sorting Data")) << t.captureText();
  EXPECT_NE(t.row(24).find("Sorting Data ..."), std::string::npos) << t.row(24);
  EXPECT_NE(t.row(24).find("Esc Stop"), std::string::npos) << t.row(24);
  EXPECT_FALSE(fs::exists(printed)) << "the printer command is still asleep";
  t.sendKey("F10");
  ASSERT_TRUE(TmuxSession::waitUntil([&] {
    return fileText(printed).find("PLEASE RETURN THIS FORM") != std::string::npos;
  })) << t.captureText();
  ASSERT_TRUE(gone(t, "Sorting Data")) << t.captureText();
  EXPECT_NE(t.captureText().find("Print Sample"), std::string::npos) << "the list was left:\n" << t.captureText();
  // The list still takes keys: F10 now leaves it.
  t.sendKey("F10");
  EXPECT_TRUE(gone(t, "Print Sample")) << t.captureText();
}

}  // namespace
}  // namespace kvt
