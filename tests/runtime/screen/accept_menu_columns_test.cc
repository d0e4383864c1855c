// Menus laid out in columns: Up and Down go a row, Left and Right an item, and
// every move wraps through the items; a menu of one column keeps the arrows
// going an item.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/screen/accept.h"
#include "runtime/screen/console.h"
#include "runtime/screen/headless.h"

namespace kvt {
namespace {

class MenuColumns : public ::testing::Test {
 protected:
  void SetUp() override { io = &useHeadless(); }
  void TearDown() override { console::install(nullptr); }
  Headless* io = nullptr;
};

// Six items, two a row: 1 2 / 3 4 / 5 6.
std::vector<MenuItem> grid() {
  std::vector<MenuItem> items;
  for (int i = 0; i < 6; ++i) items.push_back({10 + i / 2, i % 2 == 0 ? 5 : 25, "item", char('a' + i), ""});
  return items;
}

TEST_F(MenuColumns, ArrowsMoveByRowsAndColumns) {
  const struct {
    std::vector<Key> keys;
    int columns, chosen;
  } cases[] = {
      {{Key::Down}, 2, 3},
      {{Key::Down, Key::Down}, 2, 5},
      {{Key::Down, Key::Right}, 2, 4},
      {{Key::Right, Key::Down, Key::Down}, 2, 6},
      {{Key::Up}, 2, 5},  // from the first row to the last, same column
      {{Key::Right, Key::Up}, 2, 6},
      {{Key::Left}, 2, 6},  // before the first item: the last
      {{Key::Down, Key::Down, Key::Down}, 2, 1},
      {{Key::Down}, 1, 2},  // one column: an item
      {{Key::Down}, 3, 4},
  };
  for (const auto& c : cases) {
    Fields f;
    const int m = f.menu(grid(), attrs::Normal, attrs::Highlight, c.columns);
    f.showAll();
    for (Key k : c.keys) io->key(k);
    io->key(Key::Enter);
    EXPECT_EQ(f.accept(), Key::Enter);
    EXPECT_EQ(f.choice(m), c.chosen) << c.columns << " columns, case of " << c.keys.size() << " keys";
    const MenuItem it = grid()[std::size_t(c.chosen - 1)];
    EXPECT_EQ(screen().at(it.row, it.col).attr, attrs::Highlight);
  }
}

}  // namespace
}  // namespace kvt
