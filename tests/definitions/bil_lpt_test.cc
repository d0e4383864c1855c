// The superbill printout through the real printer sink to a file, compared byte
// for byte with golden files composed by hand from the form's block layout
// (golden/make_golden.sh). PRINT.SET holds a visible five-character marker for
// each control string, so a difference shows which control string went where.
#include "definitions/bil_lpt.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/base/clock.h"
#include "runtime/print/escp.h"
#include "runtime/print/printer.h"
#include "runtime/screen/console.h"
#include "runtime/screen/headless.h"
#include "runtime/screen/restart.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/window.h"
#include "testing/files.h"
#include "testing/opening_sink.h"
#include "testing/temp_dir.h"
#include "tools/admin/commands.h"

namespace kvt::def {
namespace {

struct Line {
  std::string type, descr, code;
};

// The superbill lines of the golden files (make_golden.sh), in no particular
// order: the printout sorts them by SBILL.DAT's key.
const std::vector<Line> kFiveDiagnoses = {{"D", "Otitis media", "H66.90"},
                                          {"D", "Hypertension", "I10"},
                                          {"D", "Asthma", "J45.909"},
                                          {"D", "Diabetes type 2", "E11.9"},
                                          {"D", "Bronchitis, acute", "J20.9"}};
const std::vector<Line> kFourDiagnosesTwoProcedures = {
    {"P", "Office visit, new", "99203"}, {"D", "Hypertension", "I10"},      {"D", "Asthma", "J45.909"},
    {"P", "Flu vaccine", "90686"},       {"D", "Diabetes type 2", "E11.9"}, {"D", "Bronchitis, acute", "J20.9"}};
const std::vector<Line> kProceduresOnly = {{"P", "Urinalysis", "81002"},
                                           {"P", "Office visit, est.", "99213"},
                                           {"P", "ECG", "93000"},
                                           {"P", "Injection", "36415"},
                                           {"P", "Flu vaccine", "90686"}};
const std::vector<Line> kEightProcedures = {
    {"P", "Urinalysis", "81002"}, {"P", "Office visit, new", "99203"},  {"P", "Office visit, est.", "99213"},
    {"P", "Injection", "36415"},  {"P", "Glucose test", "82962"},       {"P", "Flu vaccine", "90686"},
    {"P", "ECG", "93000"},        {"P", "Chest x-ray, 2 view", "71046"}};
const std::vector<Line> kOneOfEach = {{"P", "Office visit, est.", "99213"}, {"D", "Hypertension", "I10"}};

class BilLptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    io = &useHeadless(2026, 3, 5, 10 * 3600);
    screen().text(24, 1, "superbill legend", attrs::KeyName);
    ASSERT_TRUE(SBILL_DAT.create());
    ASSERT_TRUE(PRINT_SET.create());
    printTo(dir.file("printed.out"));
  }
  void TearDown() override {
    ::unsetenv("KVT_OWNER_PASSWORD");
    printer::setCurrentForTesting(nullptr);
    for (RecordFile* f : {&SBILL_DAT, &PRINT_SET, &LOGO_SET}) f->close();
    console::install(nullptr);
    clock::useSystem();
  }

  static void printTo(const std::string& file) { printer::setCurrentForTesting(printer::sinkFor(file)); }

  static void addLines(const std::vector<Line>& lines) {
    for (const Line& l : lines) {
      SBILL_DAT.clear();
      BIL.TYPE = l.type;
      BIL.DESCR = l.descr;
      BIL.CODE = l.code;
      ASSERT_TRUE(SBILL_DAT.add()) << l.descr;
    }
  }
  static void markedPrintSettings() {
    PRINT_SET.clear();
    PrintSet::CodeGroup& c = PRINT.CODEGRP;
    c.WIDE_ON = "{WON}", c.WIDE_OFF = "{WOF}", c.HIGH_ON = "{HON}", c.HIGH_OFF = "{HOF}";
    c.BOLDON = "{BON}", c.BOLDOFF = "{BOF}", c.SUPERON = "{SUP}", c.SUBON = "{SUB}", c.SSOFF = "{SSO}";
    c.ITLICON = "{ION}", c.ITLICOFF = "{IOF}", c.CPI10 = "{C10}", c.CPI12 = "{C12}", c.CPI17 = "{C17}";
    c.BLACK = "{BLK}", c.MAGENTA = "{MAG}", c.CYAN = "{CYN}", c.VIOLET = "{VIO}", c.RED = "{RED}";
    ASSERT_TRUE(PRINT_SET.add());
    PRINT_SET.clear();
  }
  static void letterhead() {
    ASSERT_TRUE(LOGO_SET.create());
    LOGO_SET.clear();
    LOGO.LOGO1 = "LAKESIDE FAMILY MEDICINE";
    LOGO.LOGO2 = "200 North Shore Drive";
    LOGO.LOGO3 = "Auburn, Illinois 62615";
    ASSERT_TRUE(LOGO_SET.add());
    LOGO_SET.clear();
  }
  static std::string golden(const std::string& name) {
    return testing::readFile(KVT_SOURCE_DIR "/tests/definitions/golden/" + name);
  }
  std::string printed() const { return testing::readFile(dir.file("printed.out")); }

  testing::TempDir dir;
  Headless* io = nullptr;
};

struct GoldenCase {
  const char* name;
  const std::vector<Line>* lines;
  const char* golden;
  bool printSet = true;  // false: PRINT.SET without its record
  bool logo = true;      // false: no LOGO.SET
};

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

class BilLptGoldenTest : public BilLptTest, public ::testing::WithParamInterface<GoldenCase> {};

const std::vector<Line> kNoLines;

const GoldenCase kGoldenCases[] = {
    {"EmptySuperbill", &kNoLines, "empty_superbill.prn"},
    {"FiveDiagnosesNoProcedures", &kFiveDiagnoses, "five_diagnoses.prn"},
    {"FourDiagnosesTwoProcedures", &kFourDiagnosesTwoProcedures, "four_diagnoses_two_procedures.prn"},
    {"ProceduresOnly", &kProceduresOnly, "procedures_only.prn"},
    {"ExactlyEightProcedures", &kEightProcedures, "eight_procedures.prn"},
    {"EmptyPrintSet", &kFourDiagnosesTwoProcedures, "empty_print_set.prn", false},
    {"MissingLogoSet", &kOneOfEach, "missing_logo.prn", true, false},
};

TEST_P(BilLptGoldenTest, PrintsTheFormByteForByte) {
  const GoldenCase& c = GetParam();
  if (c.printSet) markedPrintSettings();
  if (c.logo) letterhead();
  addLines(*c.lines);
  const std::string expected = golden(c.golden);
  ASSERT_FALSE(expected.empty()) << "golden file " << c.golden << " is missing";

  BIL_LPT();

  EXPECT_EQ(printed(), expected);
  EXPECT_EQ(Window::depth(), 0);
  EXPECT_EQ(screen().glyphsAt(24, 1, 16), "superbill legend");
  EXPECT_EQ(SBILL_DAT.records(), std::int64_t(c.lines->size()));
}

INSTANTIATE_TEST_SUITE_P(Cases, BilLptGoldenTest, ::testing::ValuesIn(kGoldenCases),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) { return info.param.name; });

// The letterhead is left centred in the buffer, as the form printed it.
TEST_F(BilLptTest, LeavesTheLetterheadCentredInItsBuffer) {
  markedPrintSettings();
  letterhead();
  BIL_LPT();
  EXPECT_EQ(LOGO.LOGO1.str(), std::string(22, ' ') + "LAKESIDE FAMILY MEDICINE" + std::string(22, ' '));
  EXPECT_EQ(LOGO.LOGO4.str(), std::string(68, ' '));
}

// A printer that is not ready holds the form before anything is composed; Cancel
// abandons it and nothing reaches the printer.
TEST_F(BilLptTest, CancelAtThePrinterReadyCheckSendsNothing) {
  markedPrintSettings();
  letterhead();
  addLines(kFourDiagnosesTwoProcedures);
  printTo(dir.file("spool/printed.out"));  // the folder does not exist: not ready
  io->keys({Key::Right, Key::Enter});      // Cancel
  EXPECT_THROW(BIL_LPT(), RestartRequest);
  EXPECT_FALSE(testing::readFile(dir.file("spool/printed.out")).size());
  EXPECT_EQ(io->beeps(), 1);
  EXPECT_EQ(Window::depth(), 0);
  EXPECT_EQ(screen().glyphsAt(24, 1, 16), "superbill legend");
}

TEST_F(BilLptTest, ShowsSortingDataWhilePrinting) {
  markedPrintSettings();
  letterhead();
  addLines(kOneOfEach);
  std::string row24, shown24;
  Attr dots{};
  // Row 24 noted when the printout opens: the window is there while the form prints.
  printer::setCurrentForTesting(std::make_unique<testing::OpeningSink>(printer::sinkFor(dir.file("printed.out")), [&] {
    row24 = screen().glyphsAt(24, 1, Screen::kCols);
    dots = screen().at(24, 16).attr;
    shown24 = static_cast<Headless*>(console::backend())->shown().glyphsAt(24, 1, Screen::kCols);
  }));
  BIL_LPT();
  // "Sorting Data" at column 3, "..." at 16, "Esc" at 71, "Stop" at 75.
  const std::string expected = "  Sorting Data ..." + std::string(52, ' ') + "Esc Stop  ";
  EXPECT_EQ(row24, expected);
  // Not only drawn: on the terminal, although no key is read while the form prints.
  EXPECT_EQ(shown24, expected);
  EXPECT_EQ(dots, attrs::Message.blinking());
  EXPECT_FALSE(printed().empty());
  EXPECT_EQ(screen().glyphsAt(24, 1, 16), "superbill legend");
}

// A line of SBILL.DAT that cannot be read (a description longer than its field,
// written behind the store's back) is told on row 24 until a key is pressed; a
// form without some of its lines is not printed.
TEST_F(BilLptTest, ALineThatCannotBeReadIsToldAndNothingPrints) {
  markedPrintSettings();
  letterhead();
  addLines(kFourDiagnosesTwoProcedures);
  SBILL_DAT.clear();
  BIL.TYPE = "D";
  BIL.DESCR = "Hypertension";
  BIL.CODE = "I10";
  ASSERT_TRUE(SBILL_DAT.get(BIL_SUPER_KEY));
  const RecPtr damaged = SBILL_DAT.pointer();
  SBILL_DAT.close();
  ASSERT_EQ(testing::runCommand("sqlite3 SBILL.DAT \"UPDATE rec SET DESCR='" + std::string(30, 'x') +
                                "' WHERE rowid=" + std::to_string(damaged) + "\""),
            0);
  ASSERT_TRUE(SBILL_DAT.open());
  std::string row24;
  io->then([&] { row24 = screen().glyphsAt(24, 1, Screen::kCols); });
  io->key(Key::Enter);
  BIL_LPT();
  EXPECT_NE(row24.find("SBILL.DAT"), std::string::npos) << row24;
  // Longer than the row: the detail is cut (61 columns and "...") and the
  // instruction that names the wait stays whole at the row's end.
  const std::string detail =
      "Invalid Data File: SBILL.DAT (record " + std::to_string(damaged) + ": DESCR is not a text of 20 characters)";
  EXPECT_EQ(row24, detail.substr(0, 61) + "... - Press any key");
  EXPECT_EQ(io->pending(), 0u);
  EXPECT_TRUE(printed().empty());
  EXPECT_EQ(Window::depth(), 0);
  EXPECT_EQ(screen().glyphsAt(24, 1, 16), "superbill legend");
}

// A LOGO.SET that the owner password given (KVT_OWNER_PASSWORD) does not open is
// told on row 24 at the first printout of the run, which then prints with a blank
// letterhead, as without the file; later printouts print without a word.
TEST_F(BilLptTest, AWrongOwnerPasswordIsToldOnceAndTheFormPrintsWithoutLetterhead) {
  markedPrintSettings();
  letterhead();
  LOGO_SET.close();
  addLines(kOneOfEach);
  ::setenv("KVT_OWNER_PASSWORD", "NOT-THE-ONE", 1);
  std::string row24;
  io->then([&] { row24 = screen().glyphsAt(24, 1, Screen::kCols); });
  io->key(Key::Enter);
  BIL_LPT();
  const std::string told = "The owner password does not open LOGO.SET: blank letterhead - Press any key";
  EXPECT_EQ(row24, "  " + told + "   ");
  EXPECT_EQ(io->pending(), 0u);
  EXPECT_EQ(io->beeps(), 1);
  EXPECT_EQ(row24.find("NOT-THE-ONE"), std::string::npos);
  EXPECT_EQ(printed(), golden("missing_logo.prn"));

  std::filesystem::remove(dir.file("printed.out"));
  BIL_LPT();  // no key queued: a second notice would throw InputExhausted
  EXPECT_EQ(io->beeps(), 1);
  EXPECT_EQ(printed(), golden("missing_logo.prn"));
  ::unsetenv("KVT_OWNER_PASSWORD");
  EXPECT_EQ(screen().glyphsAt(24, 1, 16), "superbill legend");
}

// The demo office's superbill, with its real ESC/P control strings, is one page
// of US Letter, and every sequence in it is one the printer knows.
TEST_F(BilLptTest, TheDemoOfficesSuperbillPrintsOnOnePage) {
  for (RecordFile* f : {&SBILL_DAT, &PRINT_SET}) f->close();
  std::ostringstream out, err;
  ASSERT_EQ(admin::cmdDemo({dir.file("office")}, out, err), 0) << err.str();
  std::filesystem::current_path(dir.file("office"));
  for (RecordFile* f : {&SBILL_DAT, &PRINT_SET, &LOGO_SET}) ASSERT_TRUE(f->open()) << f->name();
  ASSERT_GT(SBILL_DAT.records(), 24);

  BIL_LPT();

  const std::string bytes = printed();
  ASSERT_NE(bytes.find("Encounter form printed by the practice office suite"), std::string::npos);
  const escp::Document doc = escp::interpret(bytes);
  EXPECT_EQ(doc.pages.size(), 1u);
  EXPECT_EQ(doc.skipped, 0u);
}

}  // namespace
}  // namespace kvt::def
