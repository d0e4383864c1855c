// The boxed-menu engine on the headless console: the bar in item order, hot
// letters, descriptions, F2, Esc leaving or not, alerted keys leaving, the bar
// back on the chosen item after its action, and the window of every round.
#include "shared/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/base/clock.h"
#include "runtime/screen/headless.h"
#include "runtime/screen/window.h"

namespace kvt {
namespace {

// Also the expected look of an item without the bar. highlighted() can tell the items apart
// because this differs from attrs::Highlight.
const Attr kItem{Color::White, Color::Blue};

// Three boxed items whose item order is not their screen order: item 2 stands
// at the right end of the lower row, after item 3.
std::vector<MenuItem> boxedItems() {
  // Row, column, text, hot letter and description. Item 2 has an empty description for the check
  // that the description line is blanked.
  return {{6, 11, " Procedures ", 'P', "Procedure codes"},
          {12, 59, "   Habits   ", 'H', ""},
          {12, 11, " Gen allergy", 'G', "General allergies"}};
}

// run() does not return until the menu is left, so each test first queues keys and checks on the
// console and then calls run(), which works through them in order. A queue that is empty
// afterwards shows that the menu did not leave early.
class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override { io = &useHeadless(); }
  void TearDown() override {
    console::install(nullptr);
    clock::useSystem();
  }
  // The item whose text shows in the highlight (0: none).
  static int highlighted() {
    const std::vector<MenuItem> items = boxedItems();
    // Items are numbered from 1, leaving 0 for no bar at all. One cell, the first of each text,
    // stands for the whole item. If two are highlighted, the failure is recorded and the later one
    // is returned.
    int found = 0;
    for (size_t i = 0; i < items.size(); ++i)
      if (screen().at(items[i].row, items[i].col).attr == attrs::Highlight) {
        EXPECT_EQ(found, 0) << "two items in the highlight";
        found = int(i) + 1;
      }
    return found;
  }
  void expectBarOn(int item, const char* when) {
    // Captured by value, since the check runs inside run(), long after this call has returned.
    io->then([this, item, when] { EXPECT_EQ(highlighted(), item) << when; });
  }
  // An action that notes the item and stays, or leaves on `leaveOn`.
  Menu::Action noting(int leaveOn = 0) {
    // Items start at 1, so the default 0 matches none of them and the action always stays.
    return [this, leaveOn](Menu&, int item) {
      chosen.push_back(item);
      return item == leaveOn ? Menu::After::Leave : Menu::After::Stay;
    };
  }
  Headless* io = nullptr;
  std::vector<int> chosen;
};

TEST_F(MenuTest, TheBarFollowsItemOrderAndHotLettersChooseAtOnce) {
  Menu menu(boxedItems(), kItem, attrs::Highlight);
  io->then([&] {
    EXPECT_EQ(highlighted(), 1);
    EXPECT_EQ(screen().glyphsAt(12, 59, 12), "   Habits   ");
    // The bar is on item 1 here, so item 2 shows the plain colours.
    EXPECT_EQ(screen().at(12, 59).attr, kItem);
    EXPECT_EQ(screen().glyphsAt(24, 2, 16), "Procedure codes ");
  });
  io->key(Key::Down);
  io->then([&] {
    EXPECT_EQ(highlighted(), 2) << "Down goes to item 2, on the right of item 3";
    EXPECT_EQ(screen().glyphsAt(24, 2, 17), std::string(17, ' ')) << "an item without a description blanks the line";
  });
  io->key(Key::Down);
  expectBarOn(3, "second Down");
  io->key(Key::Down);
  expectBarOn(1, "the bar wraps");
  // The bar has wrapped to item 1. The letter jumps to item 2 and chooses it without Enter, Up
  // goes from there to item 1, Enter chooses that, and "G" chooses item 3, which leaves. That
  // gives 2, 1, 3.
  io->type("h");  // the hot letter in either case
  io->key(Key::Up);
  io->key(Key::Enter);
  io->type("G");
  // When an action ends the menu, run() returns the key that chose the item.
  EXPECT_EQ(menu.run(noting(3)), keyOf('G'));
  EXPECT_EQ(chosen, (std::vector<int>{2, 1, 3}));
  EXPECT_EQ(io->pending(), 0u);
}

TEST_F(MenuTest, AfterTheActionTheBarIsBackOnTheChosenItem) {
  Menu menu(boxedItems(), kItem, attrs::Highlight);
  int depthInAction = -1;
  io->type("g");
  expectBarOn(3, "after the action");
  // From item 3 the first Down wraps to item 1 and the second reaches item 2.
  io->keys({Key::Down, Key::Down});
  io->key(Key::Enter);  // item 2 leaves
  menu.run([&](Menu&, int item) {
    chosen.push_back(item);
    if (item == 2) return Menu::After::Leave;
    // The action's own screen over the menu.
    Window table(5, 1, 10, Screen::kCols, Attr{Color::Black, Color::Brown});
    // The table is the one window open, so the depth is 1. It closes as the action returns, before
    // the queued bar check looks at the menu.
    depthInAction = Window::depth();
    return Menu::After::Stay;
  });
  EXPECT_EQ(chosen, (std::vector<int>{3, 2}));
  EXPECT_EQ(depthInAction, 1) << "the menu's screen stays under its actions";
  EXPECT_EQ(menu.chosen(), 2);
}

TEST_F(MenuTest, F2AndEscSelectTheMenuAgainUnlessEscLeaves) {
  {
    Menu menu(boxedItems(), kItem, attrs::Highlight);
    io->key(Key::Down);
    // No leaveOn() was called on this menu, so even F10 is ignored. The bar stays on item 2, where
    // Down had put it.
    io->keys({Key::F2, Key::Esc, Key::F10});
    expectBarOn(2, "F2, Esc and a key that is not a leave key keep the bar");
    io->type("g");
    menu.run(noting(3));
    EXPECT_EQ(chosen, (std::vector<int>{3})) << "only the hot letter carried anything out";
    EXPECT_EQ(io->pending(), 0u);
  }
  chosen.clear();
  {
    Menu menu(boxedItems(), kItem, attrs::Highlight);
    // With Esc as a leave key, F2 before it still keeps the menu open and the bar on item 2.
    menu.leaveOn({Key::Esc});
    io->keys({Key::Down, Key::F2, Key::Esc});
    EXPECT_EQ(menu.run(noting()), Key::Esc);
    EXPECT_EQ(menu.chosen(), 2) << "the bar where it was left";
    EXPECT_TRUE(chosen.empty());
  }
}

TEST_F(MenuTest, AlertedLeaveKeysEndTheMenuAtOnceOnAnyItem) {
  // Left and Right would move the bar if they were not leave keys.
  for (Key leave : {Key::F10, Key::Left, Key::Right}) {
    SCOPED_TRACE(int(leave));
    Menu menu(boxedItems(), kItem, attrs::Highlight);
    menu.leaveOn({Key::F10, Key::Left, Key::Right, Key::Esc});
    io->key(Key::Down);
    io->key(leave);
    EXPECT_EQ(menu.run(noting()), leave);
    // An arrow that had moved the bar before leaving would give another item than 2.
    EXPECT_EQ(menu.chosen(), 2);
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(io->pending(), 0u);
  }
  Menu menu(boxedItems(), kItem, attrs::Highlight);
  // F2 selects the menu again and is refused as a leave key.
  EXPECT_THROW(menu.leaveOn({Key::F2}), std::invalid_argument);
}

TEST_F(MenuTest, TheChosenItemStartsTheNextRun) {
  Menu menu(boxedItems(), kItem, attrs::Highlight);
  menu.leaveOn({Key::F10});
  menu.setChosen(3);
  expectBarOn(3, "setChosen");
  // Up moves the bar from 3 to 2 and F10 leaves it there, so the second run starts on item 2
  // without another setChosen().
  io->keys({Key::Up, Key::F10});
  menu.run(noting());
  expectBarOn(2, "the next run");
  io->key(Key::F10);
  menu.run(noting());
  menu.setChosen(7);
  EXPECT_EQ(menu.chosen(), 3) << "an item number past the last is the last";
  EXPECT_TRUE(chosen.empty());
}

TEST_F(MenuTest, TheRoundWindowIsRemovedWhileTheActionRuns) {
  // Written before the menu opens its window, which covers rows 5 to 24. The text can be read
  // again only when that window is gone.
  screen().text(24, 1, "table legend", attrs::KeyName);
  Menu menu(boxedItems(), kItem, attrs::Highlight);
  menu.leaveOn({Key::Esc});
  int opened = 0;
  menu.openEachRound([&] {
    ++opened;
    Window w(5, 1, 20, Screen::kCols);
    screen().fill(5, 1, 20, Screen::kCols, glyph::Blank, Attr{Color::White, Color::Blue});
    // The window is handed over by value, so it outlives this callback and the menu decides when
    // it closes.
    return w;
  });
  io->then([&] { EXPECT_EQ(screen().glyphsAt(24, 2, 15), "Procedure codes"); });
  io->type("g");
  io->then([&] {
    // Opened once for the first round and once more after the action.
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(highlighted(), 3) << "the reopened window shows the bar on the item chosen";
  });
  io->key(Key::Esc);
  std::string row24InAction;
  int depthInAction = -1;
  EXPECT_EQ(menu.run([&](Menu&, int item) {
    chosen.push_back(item);
    depthInAction = Window::depth();
    row24InAction = screen().glyphsAt(24, 1, 12);
    return Menu::After::Stay;
  }),
            Key::Esc);
  EXPECT_EQ(chosen, (std::vector<int>{3}));
  // Depth 0 and the old legend on row 24 show that the round's window was closed before the action
  // was called.
  EXPECT_EQ(depthInAction, 0);
  EXPECT_EQ(row24InAction, "table legend");
  EXPECT_EQ(Window::depth(), 0);
  EXPECT_EQ(screen().glyphsAt(24, 1, 12), "table legend");
}

}  // namespace
}  // namespace kvt
