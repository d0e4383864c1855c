// The launcher's screen and loop.
#include "tools/menu/menu.h"

#include "runtime/screen/window.h"
#include "shared/handover.h"
#include "shared/look.h"
#include "shared/menu.h"
#include "shared/status_line.h"

namespace kvt::menu {
namespace {

// Seven items, every other row from row 6 (docs/menu.md).
constexpr int kBoxTop = 4, kBoxLeft = 25, kBoxBottom = 20, kBoxRight = 55;
// With two rows to an item the seventh lands on row 6 + 6 * 2 = 18, inside the bottom border on
// row 20; an eighth would fall on the border itself.
constexpr int kFirstItemRow = 6, kItemCol = 28;
const Attr kBox{Color::White, Color::Blue};
const Attr kBackground{Color::LightGrey, Color::Black};

void drawScreen() {
  Screen& s = screen();
  look::band(1, "  O F F I C E   P R O G R A M S  ", 22);
  s.fill(kBoxTop, kBoxLeft, kBoxBottom - kBoxTop + 1, kBoxRight - kBoxLeft + 1, glyph::Blank, kBox);
  s.box(kBoxTop, kBoxLeft, kBoxBottom, kBoxRight, BoxStyle::Single, kBox);
  s.shadow(kBoxTop, kBoxLeft, kBoxBottom, kBoxRight, glyph::LightShade, look::Shadow);
  constexpr std::string_view kTitle = " Main menu ";
  // Centres the title on the top border, so it has to be drawn after the box: 11 characters in a
  // width of 31 start at column 25 + 20 / 2 = 35 and leave 10 columns on either side.
  s.text(kBoxTop, kBoxLeft + (kBoxRight - kBoxLeft + 1 - int(kTitle.size())) / 2, kTitle, kBox);
  s.fill(24, 1, 1, 80, glyph::Blank, attrs::Message);
  paintStatusRow();
}

}  // namespace

// The order of this list decides both the row of an item and the number by which MAIN_MNU() finds
// its entry again. The list is built once and lives until the process ends, so references into it
// stay valid.
const std::vector<Entry>& entries() {
  static const std::vector<Entry> list = {
      {" Accounts               ", 'A', "Guarantor accounts, payments, receipts, ledgers and labels", "KVT_ACC",
       "Loading ACCOUNTS"},
      {" Billing                ", 'B', "Bill the pending transactions to the accounts", "KVT_BIL", "Loading BILLING"},
      {" Definitions            ", 'D', "Procedures, diagnoses, medications and the superbill", "KVT_DEF",
       "Loading DEFINITIONS"},
      {" aGenda                 ", 'G', "Rolodex of contacts: labels, envelopes, letters and dialing", "KVT_AGD",
       "Loading AGENDA"},
      {" Patients               ", 'P', "Patients of the accounts, their visits and charges", "KVT_PAT",
       "Loading PATIENTS"},
      {" dOctors                ", 'O', "The practice's doctors: numbers, licences and insurers' numbers", "KVT_DOC",
       "Loading DOCTORS"},
      {" eXit to the system     ", 'X', "Leave the office programs", "", ""},
  };
  return list;
}

void MAIN_MNU() {
  Window full = Window::fullScreen(kBackground);
  screen().hideCursor();
  registerShowTime();
  drawScreen();
  std::vector<MenuItem> items;
  int row = kFirstItemRow;
  for (const Entry& e : entries()) {
    items.push_back({row, kItemCol, std::string(e.text), e.hot, std::string(e.description)});
    row += 2;
  }
  // Esc does not leave: only eXit does.
  Menu menu(std::move(items), kBox, attrs::Highlight);
  menu.run([](Menu&, int item) {
    // Item numbers start at 1 and the list at 0: item 7 is entries()[6], the one without a
    // program.
    const Entry& chosen = entries()[size_t(item - 1)];
    if (chosen.program.empty()) return Menu::After::Leave;
    // Centres the loading text together with three more columns. "Loading ACCOUNTS" has 16
    // characters, so col is (80 - 16 - 3) / 2 + 1 = 31, and the second column handed over is 47,
    // just past the text.
    const int col = (80 - int(chosen.loading.size()) - 3) / 2 + 1;
    handOver({chosen.loading, col, col + int(chosen.loading.size())}, chosen.program);
    return Menu::After::Stay;
  });
}

}  // namespace kvt::menu
