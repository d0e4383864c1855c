// The print frame against real settings files and a real file printer in a
// temporary folder, on the headless console: the settings read by value (blank
// without a record), the page top as laid out, and the printing step's order,
// its silence when nothing is opened, and a failure told on row 24.
#include "shared/print_frame.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "runtime/base/clock.h"
#include "runtime/screen/headless.h"
#include "runtime/screen/restart.h"
#include "runtime/screen/window.h"
#include "testing/files.h"
#include "testing/temp_dir.h"

namespace kvt {
namespace {

namespace fs = std::filesystem;
using testing::readFile;

// The 19 control strings one after another, as a blank PRINT.SET gives 95 blanks.
std::string allCodes(const PrintSet::CodeGroup& c) {
  // The codes are separate members, not an array, so they are listed by hand; a new code has to be
  // added here to be covered. 19 strings of 5 make the 95 characters.
  std::string s;
  for (const Str<5>* code :
       {&c.WIDE_ON, &c.WIDE_OFF, &c.HIGH_ON, &c.HIGH_OFF, &c.BOLDON, &c.BOLDOFF, &c.SUPERON, &c.SUBON, &c.SSOFF,
        &c.ITLICON, &c.ITLICOFF, &c.CPI10, &c.CPI12, &c.CPI17, &c.BLACK, &c.MAGENTA, &c.CYAN, &c.VIOLET, &c.RED})
    s += code->str();
  return s;
}

std::string allLines(const LogoSet& l) { return l.LOGO1.str() + l.LOGO2.str() + l.LOGO3.str() + l.LOGO4.str(); }

// Member order matters. The temporary folder comes first, so it exists before the record files and
// is destroyed after them, and each buffer precedes the RecordFile bound to it. File names in the
// tests are relative to that folder.
class PrintFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    io = &useHeadless();
    screen().text(24, 1, "legend", attrs::KeyName);
    ::mkdir("spool", 0770);
    // The folder is made first because the printer counts as not ready without it; the file itself
    // appears when something is printed.
    printer::setCurrentForTesting(printer::sinkFor("spool/printer.out"));
  }
  void TearDown() override {
    printer::setCurrentForTesting(nullptr);
    console::install(nullptr);
    clock::useSystem();
  }
  // Creates both settings files, each with records holding the given first texts.
  void writeSettings(std::initializer_list<const char*> boldOn) {
    // A failing ASSERT ends this helper but not the test that called it. Each text becomes one
    // record in both files, and the buffer is cleared before every record so that nothing carries
    // over from the one before.
    ASSERT_TRUE(printSet.create());
    ASSERT_TRUE(printSet.open());
    ASSERT_TRUE(logoSet.create());
    ASSERT_TRUE(logoSet.open());
    for (const char* text : boldOn) {
      printSet.clear();
      print.CODEGRP.BOLDON = text;
      ASSERT_TRUE(printSet.add());
      logoSet.clear();
      logo.LOGO1 = text;
      ASSERT_TRUE(logoSet.add());
    }
  }
  std::string printed() const { return readFile("spool/printer.out"); }

  testing::TempDir dir;
  Headless* io = nullptr;
  PrintSet print;
  LogoSet logo;
  RecordFile printSet{print};
  RecordFile logoSet{logo};
};

TEST_F(PrintFrameTest, SettingsAreCopiesOfTheFirstRecordsAndBlankWithoutOne) {
  const struct {
    const char* name;
    bool files;
    std::initializer_list<const char*> records;
    std::string boldOn, logo1;  // "" : the whole record blank
  } cases[] = {
      {"no settings files", false, {}, "", ""},
      {"files without a record", true, {}, "", ""},
      {"the first of two records", true, {"{B1}", "{B2}"}, "{B1} ", "{B1}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without files: both are closed before they are removed, which also happens
    // on the first pass, when nothing has been opened yet.
    printSet.close();
    logoSet.close();
    fs::remove("PRINT.SET");
    fs::remove("LOGO.SET");
    if (c.files) writeSettings(c.records);
    // What the buffers held before must not come through.
    print.CODEGRP.CYAN = "{OLD}";
    logo.LOGO4 = "old letterhead";
    const PrintSettings s = readPrintSettings(printSet, logoSet);
    if (c.boldOn.empty()) {
      EXPECT_EQ(allCodes(s.codes), std::string(95, ' '));
      EXPECT_EQ(allLines(s.letterhead), std::string(4 * 68, ' '));
    } else {
      EXPECT_EQ(s.codes.BOLDON.str(), c.boldOn);
      // The record was added with a blank CYAN, so blanks here mean that reading replaced the
      // "{OLD}" put in the buffer after writing.
      EXPECT_EQ(s.codes.CYAN.str(), "     ");
      EXPECT_EQ(s.letterhead.LOGO1.trimmed(), c.logo1);
      EXPECT_TRUE(s.letterhead.LOGO4.blank());
    }
    // Copies: the buffers go on without them.
    print.CODEGRP.BOLDON = "{NEW}";
    // Changing the buffer must not change settings that were already returned.
    EXPECT_NE(s.codes.BOLDON.str(), "{NEW}");
  }
}

TEST_F(PrintFrameTest, SettingsFilesTakenForEachOtherAreRefused) {
  // Both parameters have the same type, so the compiler cannot notice a swap. The refusal comes at
  // run time, and here even without any files on disk.
  EXPECT_THROW(readPrintSettings(logoSet, printSet), std::logic_error);
}

TEST_F(PrintFrameTest, ThePageTopPrintsAsLaidOut) {
  PrintSettings settings;
  PrintSet::CodeGroup& c = settings.codes;
  c.CYAN = "{CYN}", c.BOLDON = "{BON}", c.BOLDOFF = "{BOF}", c.CPI12 = "{C12}", c.WIDE_ON = "{WON}";
  c.WIDE_OFF = "{WOF}";
  settings.letterhead.LOGO1 = "LAKESIDE";
  settings.letterhead.LOGO2 = "12 Elm St   ";  // trailing blanks are not centred
  settings.letterhead.LOGO4 = "  Auburn";      // leading ones are
  const Date today = clock::today();
  printOut(printer::Kind::Printout, [&](PrintJob& job) {
    Report& report = job.open(0);
    report.setHeader([settings, today](int page) {
      return pageTop(settings, {2, 10, 3, 20, 6, " TITLE"}, today, page);
    });
    report.print({"detail"});
  });
  const std::string bold = "       {BON}";
  const std::string expected = "{CYN}\r\n" +                                                                    //
                               bold + std::string(30, ' ') + "LAKESIDE" + std::string(30, ' ') + "{BOF}\r\n" +  //
                               bold + std::string(29, ' ') + "12 Elm St" + std::string(30, ' ') + "{BOF}\r\n" + bold +
                               std::string(68, ' ') + "{BOF}\r\n" +  //
                               bold + std::string(30, ' ') + "  Auburn" + std::string(30, ' ') + "{BOF}\r\n" +
                               "{C12}  __________\r\n"
                               "\r\n"
                               "  Dec 22,2026      Page 1\r\n"
                               "\r\n"
                               "     {WON}{BON} TITLE{BOF} {WOF}\r\n"
                               "\r\n"
                               "\r\n"
                               "detail\r\n";
  EXPECT_EQ(printed(), expected);
}

TEST_F(PrintFrameTest, ThePrinterIsCheckedBeforeComposingAndCancelComposesNothing) {
  fs::remove("spool");
  bool composed = false;
  io->key(Key::Enter);  // Retry: still not ready
  io->then([] { ::mkdir("spool", 0770); });
  io->key(Key::Enter);  // Retry: ready
  printOut(printer::Kind::Printout, [&](PrintJob& job) {
    composed = true;
    EXPECT_EQ(Window::depth(), 0) << "the printer window is gone before the printout is composed";
    job.open(0).print({"one"});
  });
  EXPECT_TRUE(composed);
  EXPECT_EQ(printed(), "one\r\n");

  fs::remove_all("spool");
  composed = false;
  io->keys({Key::Right, Key::Enter});  // Cancel
  EXPECT_THROW(printOut(printer::Kind::Printout, [&](PrintJob&) { composed = true; }), RestartRequest);
  EXPECT_FALSE(composed);
  EXPECT_FALSE(fs::exists("spool"));
  EXPECT_EQ(screen().glyphsAt(24, 1, 6), "legend");
}

// The window is on the terminal as soon as it is made, before any wait for a key.
TEST_F(PrintFrameTest, TheSortingDataWindowIsShownAtOnce) {
  {
    const Window printing = sortingDataWindow();
    EXPECT_EQ(io->shown().glyphsAt(24, 1, 80), "  Sorting Data ..." + std::string(52, ' ') + "Esc Stop  ");
    EXPECT_EQ(io->shown().at(24, 16).attr, attrs::Message.blinking());
    EXPECT_EQ(io->shown().at(24, 71).attr, attrs::KeyName);
  }
  EXPECT_EQ(screen().glyphsAt(24, 1, 6), "legend");
}

TEST_F(PrintFrameTest, APrintoutNeverOpenedSendsNothing) {
  bool composed = false;
  printOut(printer::Kind::Printout, [&](PrintJob& job) {
    composed = true;
    EXPECT_FALSE(job.opened());
  });
  EXPECT_TRUE(composed);
  EXPECT_FALSE(fs::exists("spool/printer.out"));
  EXPECT_EQ(io->beeps(), 0);
}

TEST_F(PrintFrameTest, AFailureIsToldOnRow24AndTheNextPrintoutGoesThrough) {
  const std::string told = "printer file spool/printer.out: " + std::string(std::strerror(ENOENT)) + " - Press any key";
  io->then([&] {
    EXPECT_EQ(screen().glyphsAt(24, 1, 80), std::string((80 - told.size()) / 2, ' ') + told +
                                                std::string(80 - told.size() - (80 - told.size()) / 2, ' '));
    EXPECT_EQ(screen().at(24, 40).attr, attrs::Message);
  });
  io->key(Key::Enter);
  bool afterOpen = false;
  printOut(printer::Kind::Printout, [&](PrintJob& job) {
    Window working(24, 1, 1, Screen::kCols, attrs::Message);
    fs::remove("spool");  // the printer goes away between the check and the printout
    job.open(0);
    afterOpen = true;
  });
  EXPECT_FALSE(afterOpen);
  EXPECT_EQ(io->beeps(), 1);
  EXPECT_EQ(io->pending(), 0u);
  EXPECT_EQ(Window::depth(), 0);
  EXPECT_EQ(screen().glyphsAt(24, 1, 6), "legend");

  ::mkdir("spool", 0770);
  printOut(printer::Kind::Printout, [](PrintJob& job) { job.open(0).print({"after"}); });
  EXPECT_EQ(printed(), "after\r\n");
}

}  // namespace
}  // namespace kvt
