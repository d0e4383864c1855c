// The definitions program's list and form boxes.
#include "definitions/def_look.h"

namespace kvt::def {

void listBox(const Place& at, const ListArea& list, Attr box, std::initializer_list<Underline> underlines) {
  Screen& s = screen();
  // Top comes from the window's Place, but bottom and sides come from the list area, already in
  // screen coordinates, so the frame sits one cell outside the rows that scroll.
  const int top = at.row(1), bottom = list.bottom() + 1, l = list.left - 1, r = list.right() + 1;
  s.box(top, l, bottom, r, BoxStyle::Single, box);
  // Both tees replace side cells the box has just drawn, so the separator has to follow s.box.
  s.put(at.row(3), l, glyph::STeeRight, box);
  s.fill(at.row(3), l + 1, 1, r - l - 1, glyph::SH, box);
  s.put(at.row(3), r, glyph::STeeLeft, box);
  s.paint(at.row(2), l + 1, 1, r - l - 1, kTitleRow);
  for (const Underline& u : underlines) s.fill(at.row(5), at.col(u.col), 1, u.width, glyph::DH, box);
  s.shadow(top, l, bottom, r, glyph::LightShade, kLightShadow);
}

// Lengths such as r - l - 1 leave out the corners: columns 11 to 68 give 56 cells of edge between
// them.
void formBox(const Place& at, int top, int left, int bottom, int right, Attr a) {
  Screen& s = screen();
  const int t = at.row(top), b = at.row(bottom), l = at.col(left), r = at.col(right);
  s.put(t, l, glyph::STL, a);
  s.fill(t, l + 1, 1, r - l - 1, glyph::SH, a);
  // Single and double lines meet at this corner and at bottom left, hence the mixed glyphs.
  s.put(t, r, glyph::SDTR, a);
  s.fill(t + 1, l, b - t - 1, 1, glyph::SV, a);
  s.fill(t + 1, r, b - t - 1, 1, glyph::DV, a);
  s.put(b, l, glyph::DSBL, a);
  s.fill(b, l + 1, 1, r - l - 1, glyph::DH, a);
  s.put(b, r, glyph::DBR, a);
}

void listLegend(const Place& at) {
  look::legend(at.row(19),
               {{at.col(5), kScrollKeys, true},
                {at.col(9), "Scroll"},
                {at.col(21), "Ins", true},
                {at.col(25), "Add"},
                {at.col(34), "Enter", true},
                {at.col(40), "Select"},
                {at.col(52), "Del", true},
                {at.col(56), "Delete"},
                {at.col(68), "F10", true},
                {at.col(72), "Exit"}},
               attrs::Message);
}

// Takes a screen row, so callers convert first, as in kAt.row(19).
void blankRow(int screenRow, Attr a) { screen().fill(screenRow, 1, 1, Screen::kCols, glyph::Blank, a); }

}  // namespace kvt::def
