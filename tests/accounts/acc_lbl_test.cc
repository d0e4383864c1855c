// The account label (F5 in the account table), byte for byte on the printer:
// the title by sex, the ZIP+4 only when there is one, names at full width.
#include <filesystem>
#include <regex>

#include "accounts_fixture.h"
#include "runtime/print/printer.h"
#include "testing/files.h"
#include "testing/tmux.h"

namespace kvt::acc {
namespace {

using Labels = AccountsTest;

void setAddress(std::int64_t id, const std::string& sex, const std::string& state, Long zip, Long zip4) {
  ACC.ACCT_ID = Decimal<11, 0>::fromRaw(id);
  ASSERT_TRUE(ACCOUNT_DAT.get(ACC_ACCT_KEY));
  ACC.SEX = sex;
  ACC.STATE = state;
  ACC.ZIP = zip;
  ACC.ZIP4 = zip4;
  ASSERT_TRUE(ACCOUNT_DAT.put());
}

TEST_F(Labels, F5PrintsTheLabelOfTheHighlightedAccount) {
  addAccount({"Adams", "Al", 101, "12 Elm St", "Auburn"});
  addAccount({"Brown", "Beatrice", 102, "4 Long Meadow Road", "Springfield"});
  addAccount({"Clark", "Chris", 103, "9 Oak Ct", "Peoria"});
  addAccount({"Wolfeschlegelste", "Maximilianaa", 104, "26 Characters Street Numbe", "Bloomington Height"});
  setAddress(101, "M", "IL", 62615, 0);
  setAddress(102, "F", "IL", 501, 12);
  setAddress(103, " ", "IL", 61602, 9);
  setAddress(104, "F", "IL", 61701, 4321);
  printer::setCurrentForTesting(printer::sinkFor("labels.out"));
  io->key(Key::F5).key(Key::Down).key(Key::F5).key(Key::Down).key(Key::F5).key(Key::Down).key(Key::F5);
  io->then([&] { EXPECT_EQ(at(10, 3, 29), "Wolfeschlegelste Maximilianaa"); });  // the table is back
  runTable();
  printer::setCurrentForTesting(nullptr);
  EXPECT_EQ(testing::readFile("labels.out"), testing::readFile(KVT_SOURCE_DIR "/tests/accounts/golden/acc_lbl.txt"));
}

// On the pdf: printer the label is a file named for a label, on one page the
// size of a 4 x 1 inch label, its three lines at the top.
TEST_F(Labels, OnThePdfPrinterTheLabelIsALabelSizedPage) {
  if (testing::runCommand("command -v pdftotext >/dev/null && command -v pdfinfo >/dev/null") != 0)
    GTEST_SKIP() << "pdftotext and pdfinfo are missing (poppler-utils)";
  addAccount({"Adams", "Al", 101, "12 Elm St", "Auburn"});
  setAddress(101, "M", "IL", 62615, 0);
  std::filesystem::create_directory("pdfs");
  printer::setCurrentForTesting(printer::sinkFor("pdf:pdfs"));
  io->key(Key::F5);
  runTable();
  printer::setCurrentForTesting(nullptr);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator("pdfs")) names.push_back(e.path().filename().string());
  ASSERT_EQ(names.size(), 1u);
  const std::regex name(std::string(program_invocation_short_name) + "-label-[0-9]{8}-[0-9]{6}\\.pdf");
  EXPECT_TRUE(std::regex_match(names[0], name)) << names[0];
  const std::string pdf = testing::shellQuote("pdfs/" + names[0]);
  std::string info, text;
  ASSERT_EQ(testing::runCommand("pdfinfo " + pdf + " 2>&1", &info), 0) << info;
  EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Page size:       288 x 72 pts"), std::string::npos) << info;
  ASSERT_EQ(testing::runCommand("pdftotext -layout -fixed 7.2 " + pdf + " - 2>&1", &text), 0) << text;
  EXPECT_NE(text.find("Mr. Al Adams"), std::string::npos) << text;
  EXPECT_NE(text.find("Auburn  IL 62615"), std::string::npos) << text;
}

}  // namespace
}  // namespace kvt::acc
