// The printer-ready check with a real file printer whose folder is missing
// until the user has pressed Retry once.
#include "shared/prnready.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "runtime/base/clock.h"
#include "runtime/print/printer.h"
#include "runtime/screen/headless.h"
#include "runtime/screen/restart.h"
#include "runtime/screen/window.h"
#include "testing/temp_dir.h"

namespace kvt {
namespace {

// Runs PRNREADY against a file printer whose spool folder does not exist at first, so the printer
// is not ready until a test creates that folder. Each test queues its keys and checking steps on
// the headless console before the call, because PRNREADY waits for its answers inside the call.
// SetUp puts a text on row 24, and the tests read it back afterwards to see that the row was
// restored.
class PrnReadyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    io = &useHeadless();
    printer::setCurrentForTesting(printer::sinkFor(dir.file("spool/printer.out")));
    screen().text(24, 1, "legend", attrs::KeyName);
  }
  void TearDown() override {
    printer::setCurrentForTesting(nullptr);
    console::install(nullptr);
    clock::useSystem();
  }
  testing::TempDir dir;
  Headless* io;
};

TEST_F(PrnReadyTest, AReadyPrinterShowsNothing) {
  ::mkdir(dir.file("spool").c_str(), 0770);
  EXPECT_EQ(PRNREADY(), 1);
  EXPECT_EQ(io->beeps(), 0);
  EXPECT_EQ(io->presents(), 0);
}

TEST_F(PrnReadyTest, RetryUntilReadyShowsTheWindowOnceAndRingsOncePerAttempt) {
  int windows = 0;
  io->then([&] {
    windows = Window::depth();
    Screen& s = screen();
    EXPECT_EQ(s.glyphsAt(24, 19, 23), "Printer NOT Ready   ...");
    EXPECT_EQ(s.at(24, 19).attr, attrs::Message);
    EXPECT_EQ(s.glyphsAt(24, 45, 5), "Retry");
    EXPECT_EQ(s.at(24, 45).attr, attrs::Highlight);
    EXPECT_EQ(s.glyphsAt(24, 57, 6), "Cancel");
    EXPECT_EQ(s.at(24, 57).attr, (Attr{Color::White, Color::Black}));
    EXPECT_EQ(s.at(24, 52).glyph, glyph::ArrowLeft);
    EXPECT_EQ(s.at(24, 54).glyph, glyph::ArrowRight);
  });
  io->key(Key::Enter);  // Retry: still not ready
  // The folder appears between the two Enter keys, so the first Retry still fails and the second
  // succeeds.
  io->then([&] { ::mkdir(dir.file("spool").c_str(), 0770); });
  io->key(Key::Enter);  // Retry: ready
  EXPECT_EQ(PRNREADY(), 1);
  EXPECT_EQ(windows, 1);
  // One beep for the first check and one for the failed Retry; the Retry that succeeds adds none.
  EXPECT_EQ(io->beeps(), 2);
  EXPECT_EQ(Window::depth(), 0);
  EXPECT_EQ(screen().glyphsAt(24, 1, 6), "legend");
}

TEST_F(PrnReadyTest, CancelUnwindsToTheRestartPointAndRestoresTheScreen) {
  io->keys({Key::Right, Key::Enter});
  bool printed = false;
  auto printingProcedure = [&] {
    // A local window, so the exception must unwind through its destructor for the depth to be 0
    // below.
    Window report(10, 10, 3, 30, attrs::Message);
    PRNREADY();
    printed = true;
  };
  EXPECT_THROW(printingProcedure(), RestartRequest);
  EXPECT_FALSE(printed);
  EXPECT_EQ(Window::depth(), 0);
  EXPECT_EQ(screen().glyphsAt(24, 1, 6), "legend");
  EXPECT_EQ(io->beeps(), 1);
}

}  // namespace
}  // namespace kvt
