// SUPERBILL: the lines of the superbill, fourteen a page: the diagnosis lines
// by description, then the procedure lines. Ins, Enter and Del go through
// SBIL_UPD; F4 prints a sample superbill and comes back to the same line.
#include <string>

#include "definitions/def_look.h"
#include "definitions/definitions.h"
#include "runtime/screen/window.h"
#include "shared/browse.h"
#include "shared/status_line.h"

namespace kvt::def {
namespace {

const Attr kBase{Color::Yellow, Color::Black};
const Attr kBox{Color::LightGrey, Color::Red};
const Attr kHeading{Color::White, Color::Red};
const Attr kShadow{Color::Black, Color::Blue};

constexpr Place kAt{4, 1};
// The list's area on the screen.
constexpr ListArea kArea{kAt.row(4), kAt.col(23), 14, 1, 36};

// One line from column 23: description, code and the line's kind.
void showLine(int row) {
  const char* kind = BIL.TYPE == "D" ? "DIA" : BIL.TYPE == "P" ? "PRO" : "   ";
  screen().text(row, kAt.col(23), " " + BIL.DESCR.str() + "  " + BIL.CODE.str() + "  " + kind + " ", kBox);
}

void drawTable() {
  Screen& s = screen();
  // The box: one column out of the list area on each side, one row below it.
  const int top = kAt.row(1), left = kArea.left - 1, bottom = kArea.bottom() + 1, right = kArea.right() + 1;
  s.fill(top, left, bottom - top + 1, right - left + 1, glyph::Blank, kBox);
  s.box(top, left, bottom, right, BoxStyle::Single, kBox);
  s.fill(kAt.row(2), kAt.col(60), 17, 1, glyph::FullBlock, kShadow);
  s.fill(kAt.row(19), kAt.col(23), 1, 38, glyph::UpperHalf, kShadow);
  s.paint(kAt.row(2), kAt.col(24), 2, 34, kHeading);
  s.text(kAt.row(2), kAt.col(24), "Description", kHeading);
  s.text(kAt.row(2), kAt.col(46), "Code", kHeading);
  s.text(kAt.row(2), kAt.col(54), "Type", kHeading);
  s.fill(kAt.row(3), kAt.col(24), 1, 20, glyph::SH, kHeading);
  s.fill(kAt.row(3), kAt.col(46), 1, 7, glyph::SH, kHeading);
  s.fill(kAt.row(3), kAt.col(54), 1, 4, glyph::SH, kHeading);
  blankRow(kAt.row(21), kBase);
  look::legend(kAt.row(21),
               {{6, "Ins", true},
                {10, "Add"},
                {17, "Enter", true},
                {23, "Select"},
                {33, "Del", true},
                {37, "Delete"},
                {47, kScrollKeys, true},
                {51, "Scroll"},
                {61, "F4", true},
                {64, "Print Sample"}},
               kBase);
  paintStatusRow();
}

}  // namespace

void SUPERBILL() {
  Window window(kAt, 22, Screen::kCols);
  screen().hideCursor();
  drawTable();
  Browse browse({
      .file = &SBILL_DAT,
      .key = BIL_SUPER_KEY,
      .list = kArea,
      .showLine = showLine,
      .form = SBIL_UPD,
      .ownKeys = {Key::F4},
      .ownKey =
          [](Browse& table, Key) {
            // The highlighted line is the current record while the sample
            // prints; the page comes back with the bar where it was.
            if (table.listHasFocus()) ignoreStatus(table.readHighlighted(), "the sample prints every line anyway");
            BIL_LPT();
            return Browse::After::Refill;
          },
  });
  browse.run();
}

}  // namespace kvt::def
