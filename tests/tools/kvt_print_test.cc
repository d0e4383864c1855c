// kvt-print as a user runs it: a stream on standard input to a PDF on standard
// output, a file to -o and to --png, the paper from KVT_PAGE_SIZE or --page
// (envelopes and labels too), the count of skipped bytes, and a wrong command
// line. The PDFs are read back with pdftotext and pdfinfo (poppler-utils).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/files.h"
#include "testing/temp_dir.h"
#include "testing/tmux.h"

namespace kvt {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::runCommand;
using testing::shellQuote;
using testing::writeFile;

const std::string kPrint = shellQuote(std::string(KVT_BIN_DIR) + "/kvt-print");

bool havePoppler() { return runCommand("command -v pdftotext >/dev/null && command -v pdfinfo >/dev/null") == 0; }

#define KVT_REQUIRE_POPPLER()                                                                \
  do {                                                                                       \
    if (!havePoppler()) GTEST_SKIP() << "pdftotext and pdfinfo are missing (poppler-utils)"; \
  } while (0)

// The text of a PDF laid out on a grid of 1/12 inch (12 characters per inch).
std::string text12(const std::string& pdf) {
  std::string out;
  EXPECT_EQ(runCommand("pdftotext -layout -fixed 6 " + shellQuote(pdf) + " - 2>&1", &out), 0) << out;
  return out;
}

std::string info(const std::string& pdf) {
  std::string out;
  EXPECT_EQ(runCommand("pdfinfo " + shellQuote(pdf) + " 2>&1", &out), 0) << out;
  return out;
}

class KvtPrint : public ::testing::Test {
 protected:
  testing::TempDir dir;
};

TEST_F(KvtPrint, StandardInputToAPdfOnStandardOutput) {
  KVT_REQUIRE_POPPLER();
  // 12 cpi: on the 1/12-inch grid a character's column is its position plus
  // the quarter-inch margin (three columns).
  writeFile("in.prn", std::string("\x1BM") +
                          "Name:\x1B"
                          "E Quinn\x1B"
                          "F\r\n\r\n   \xDA\xC4\xC4\xBF total\r\n");
  std::string said;
  ASSERT_EQ(runCommand("cat in.prn | " + kPrint + " > out.pdf 2> err.txt"), 0) << readFile("err.txt");
  EXPECT_EQ(readFile("err.txt"), "");
  EXPECT_NE(info("out.pdf").find("Pages:           1\n"), std::string::npos);
  const std::string text = text12("out.pdf");
  EXPECT_EQ(testing::lineWith(text, {"Name:"}), "   Name: Quinn") << text;
  EXPECT_EQ(testing::lineWith(text, {"total"}), "      \u250C\u2500\u2500\u2510 total") << text;
  EXPECT_NE(text.find("Name: Quinn\n\n      \u250C"), std::string::npos) << "one blank line between" << text;
}

TEST_F(KvtPrint, AFileToAPdfAndToOnePngPerPage) {
  KVT_REQUIRE_POPPLER();
  writeFile("PRINTER.OUT", "page one\r\n\fpage two\r\n\fpage three");
  ASSERT_EQ(runCommand(kPrint + " PRINTER.OUT -o out.pdf --png pages 2>&1"), 0);
  EXPECT_NE(info("out.pdf").find("Pages:           3\n"), std::string::npos) << info("out.pdf");
  for (const char* png : {"pages/page-1.png", "pages/page-2.png", "pages/page-3.png"}) {
    SCOPED_TRACE(png);
    ASSERT_TRUE(fs::exists(png));
    EXPECT_EQ(readFile(png).substr(0, 8), "\x89PNG\r\n\x1A\n");
  }
  EXPECT_FALSE(fs::exists("pages/page-4.png"));
  // --png alone writes no PDF, and nothing to standard output.
  std::string out;
  ASSERT_EQ(runCommand(kPrint + " PRINTER.OUT --png again", &out), 0);
  EXPECT_EQ(out, "");
  EXPECT_TRUE(fs::exists("again/page-3.png"));
}

TEST_F(KvtPrint, ThePaperIsLetterUnlessTheSettingOrTheOptionSaysA4) {
  KVT_REQUIRE_POPPLER();
  writeFile("in.prn", "x");
  const struct {
    std::string command;
    const char* size;
  } cases[] = {
      {"env -u KVT_PAGE_SIZE " + kPrint + " in.prn -o out.pdf", "612 x 792 pts (letter)"},
      {"KVT_PAGE_SIZE=a4 " + kPrint + " in.prn -o out.pdf", "595.276 x 841.89 pts (A4)"},
      {"KVT_PAGE_SIZE=A4 " + kPrint + " in.prn -o out.pdf --page-size letter", "612 x 792 pts (letter)"},
      {"env -u KVT_PAGE_SIZE " + kPrint + " in.prn -o out.pdf --page-size a4", "595.276 x 841.89 pts (A4)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    fs::remove("out.pdf");
    ASSERT_EQ(runCommand(c.command), 0);
    EXPECT_NE(info("out.pdf").find(c.size), std::string::npos) << info("out.pdf");
  }
}

// --page envelope and --page label: a #10 envelope landscape and a 4 x 1 inch
// label a page, whatever KVT_PAGE_SIZE says; the envelope's text a quarter inch
// from the page's left edge (three columns of 1/12 inch), as on Letter.
TEST_F(KvtPrint, ThePageOptionDrawsEnvelopesAndLabels) {
  KVT_REQUIRE_POPPLER();
  writeFile("env.prn", "\r\n\n\x1BMJane Doe\r\n\f");
  writeFile("labels.prn", "Rose Tyler\r\n\r\n\r\n\r\n\r\n\r\nAlan Grant\r\n");
  const struct {
    std::string command;
    const char* size;
    const char* pages;
  } cases[] = {
      {"KVT_PAGE_SIZE=a4 " + kPrint + " env.prn -o out.pdf --page envelope", "684 x 297 pts", "Pages:           1\n"},
      {kPrint + " labels.prn -o out.pdf --page LABEL", "288 x 72 pts", "Pages:           2\n"},
      {kPrint + " labels.prn -o out.pdf --page a4", "595.276 x 841.89 pts (A4)", "Pages:           1\n"},
      {"KVT_PAGE_SIZE=a4 " + kPrint + " labels.prn -o out.pdf --page letter", "612 x 792 pts (letter)",
       "Pages:           1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    fs::remove("out.pdf");
    ASSERT_EQ(runCommand(c.command), 0);
    EXPECT_NE(info("out.pdf").find(c.size), std::string::npos) << info("out.pdf");
    EXPECT_NE(info("out.pdf").find(c.pages), std::string::npos) << info("out.pdf");
  }
  ASSERT_EQ(runCommand(kPrint + " env.prn -o out.pdf --page envelope"), 0);
  const std::string text = text12("out.pdf");
  EXPECT_EQ(testing::lineWith(text, {"Jane"}), "   Jane Doe") << text;
}

TEST_F(KvtPrint, SkippedBytesAreCountedOnStandardError) {
  writeFile("in.prn", "A\x01\x1BzB\x1B");
  std::string said;
  ASSERT_EQ(runCommand(kPrint + " in.prn -o out.pdf 2>&1", &said), 0);
  EXPECT_EQ(said, "kvt-print: 3 unknown bytes or sequences skipped\n");
  said.clear();
  ASSERT_EQ(runCommand(kPrint + " -q in.prn -o out.pdf 2>&1", &said), 0);
  EXPECT_EQ(said, "");
}

TEST_F(KvtPrint, AWrongCommandLineOrAMissingFileFails) {
  writeFile("in.prn", "x");
  const struct {
    std::string args;
    int status;
    const char* says;
  } cases[] = {
      {"--bogus in.prn", 2, "unknown option --bogus"},
      {"in.prn other.prn -o x.pdf", 2, "one input file at most"},
      {"in.prn -o", 2, "-o needs a value"},
      {"in.prn --page-size legal -o x.pdf", 2, "unknown page size 'legal'"},
      {"in.prn --page tabloid -o x.pdf", 2, "unknown page size 'tabloid' (envelope, label, letter or a4)"},
      {"in.prn --page '' -o x.pdf", 2, "--page needs a value"},
      {"in.prn --dpi 5000 --png p", 2, "--dpi takes 10 to 600"},
      {"missing.prn -o x.pdf", 1, "missing.prn: No such file or directory"},
      {"in.prn -o no/such/dir/x.pdf", 1, "no/such/dir/x.pdf: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    std::string said;
    EXPECT_EQ(runCommand(kPrint + " " + c.args + " 2>&1", &said), c.status) << said;
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
  }
  EXPECT_FALSE(fs::exists("x.pdf"));
}

}  // namespace
}  // namespace kvt
