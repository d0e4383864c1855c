// The launcher's screen and keys on the headless console. Choosing a program is
// tested end to end in a terminal (the hand-over replaces the process).
#include "tools/menu/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "runtime/base/clock.h"
#include "runtime/screen/chain.h"
#include "runtime/screen/headless.h"
#include "runtime/screen/window.h"

namespace kvt {
namespace {

// Runs the menu inside the test process against a scripted console. Keys, clock ticks and checks
// are queued before MAIN_MNU is called and consumed while it runs, so each check sees the screen
// left by the input before it. Each script ends with the exit letter so that the call returns.
// TearDown undoes the console, idle and clock settings, which outlive a test.
class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override { io = &useHeadless(); }
  void TearDown() override {
    console::setIdle({});
    console::install(nullptr);
    clock::useSystem();
  }
  Headless* io;
};

TEST_F(MenuTest, ShowsTheSuiteLookAndLeavesOnlyThroughExit) {
  const Attr box{Color::White, Color::Blue};
  io->then([&] {
    Screen& s = screen();
    EXPECT_NE(s.glyphsAt(1).find("O F F I C E   P R O G R A M S"), std::string::npos);
    EXPECT_EQ(glyph::toUtf8(s.glyphsAt(4, 25, 1) + s.glyphsAt(20, 55, 1)), "┌┘");
    EXPECT_EQ(s.at(8, 30).attr, box);
    EXPECT_EQ(s.at(21, 30).glyph, glyph::LightShade);  // shadow under the box
    EXPECT_EQ(s.glyphsAt(6, 28, 9), " Accounts");
    EXPECT_EQ(s.at(6, 28).attr, attrs::Highlight);
    EXPECT_EQ(s.glyphsAt(24, 2, 58), "Guarantor accounts, payments, receipts, ledgers and labels");
    EXPECT_EQ(s.glyphsAt(25, 1, 17), " Tue Dec 22,2026 ");
    EXPECT_EQ(s.glyphsAt(25, 72, 8), "09:30:00");
    EXPECT_EQ(s.at(25, 40).attr, attrs::Status);
  });
  // Items stand two rows apart, so three steps down from row 6 reach row 12.
  io->keys({Key::Down, Key::Down, Key::Down}).then([&] {
    EXPECT_EQ(screen().at(12, 28).attr, attrs::Highlight);
    EXPECT_EQ(screen().at(6, 28).attr, box);
    EXPECT_EQ(screen().glyphsAt(24, 2, 10), "Rolodex of");
  });
  // These keys must neither leave the menu nor move the highlight, while the tick advances the
  // clock by one second.
  io->keys({Key::Esc, Key::F2, Key::F10}).tick().then([&] {
    EXPECT_EQ(screen().glyphsAt(25, 72, 8), "09:30:01");
    EXPECT_EQ(screen().at(12, 28).attr, attrs::Highlight);  // still on aGenda
  });
  io->type("x");
  menu::MAIN_MNU();
  // An empty queue proves that the checks above ran; one never reached would otherwise pass
  // unnoticed.
  EXPECT_EQ(io->pending(), 0u);
  EXPECT_EQ(Window::depth(), 0);
}

TEST_F(MenuTest, PatientsAndDoctorsStartTheirProgramsWithTheirLoadingLines) {
  struct Tried {
    std::string program, row24;
  };
  std::vector<Tried> tried;
  // The hook takes the place of the hand-over and copies row 24 while the loading line is still on
  // it. Its text is the reason the start failed, so the menu carries on.
  setChainHook([&](std::string_view program) -> std::string {
    tried.push_back({std::string(program), screen().glyphsAt(24, 1, 80)});
    return "not installed";
  });
  io->then([&] {
    EXPECT_EQ(screen().glyphsAt(14, 28, 24), " Patients               ");
    EXPECT_EQ(screen().glyphsAt(16, 28, 24), " dOctors                ");
    EXPECT_EQ(screen().glyphsAt(18, 28, 24), " eXit to the system     ");
  });
  // The Enter after each program letter dismisses the failure message before the next choice.
  io->type("p").key(Key::Enter).type("o").key(Key::Enter).type("x");
  menu::MAIN_MNU();
  // The hook refers to the local vector, so it must not outlive this test.
  setChainHook(nullptr);
  ASSERT_EQ(tried.size(), 2u);
  EXPECT_EQ(tried[0].program, "KVT_PAT");
  // Centred in 80 columns: (80 - 19) / 2 gives offset 30, and the 18 characters of the doctors'
  // line give 31.
  EXPECT_EQ(tried[0].row24.substr(30, 19), "Loading PATIENTS...");
  EXPECT_EQ(tried[1].program, "KVT_DOC");
  EXPECT_EQ(tried[1].row24.substr(31, 18), "Loading DOCTORS...");  // centred
}

}  // namespace
}  // namespace kvt
