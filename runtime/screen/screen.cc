// Drawing on the cell grid.
#include "runtime/screen/screen.h"

#include <algorithm>

namespace kvt {
namespace {

// glyphsOf fills this by position, so the field order must match its initialiser lists.
struct BoxGlyphs {
  glyph::Glyph h, v, tl, tr, bl, br;
};

BoxGlyphs glyphsOf(BoxStyle s) {
  using namespace glyph;
  switch (s) {
    case BoxStyle::Single: return {SH, SV, STL, STR, SBL, SBR};
    case BoxStyle::Double: return {DH, DV, DTL, DTR, DBL, DBR};
    case BoxStyle::DoubleTopSingleSide: return {DH, SV, DSTL, DSTR, DSBL, DSBR};
    case BoxStyle::SingleTopDoubleSide: return {SH, DV, SDTL, SDTR, SDBL, SDBR};
  }
  // Reached only by a value that names no enumerator; it draws as Single.
  return {SH, SV, STL, STR, SBL, SBR};
}

}  // namespace

// Built on the first call, so code running during static initialisation can use it too.
Screen& screen() {
  static Screen s;
  return s;
}

Cell Screen::at(int row, int col) const { return cells_[row - 1][col - 1]; }

// The other drawing methods rely on this clipping. The version moves only when the cell really
// changes, so redrawing identical contents gives a backend nothing to do.
void Screen::put(int row, int col, glyph::Glyph g, Attr a) {
  if (!onScreen(row, col)) return;
  Cell& c = cells_[row - 1][col - 1];
  if (c.glyph == g && c.attr == a) return;
  c = Cell{g, a};
  ++version_;
}

void Screen::text(int row, int col, std::string_view s, Attr a) {
  for (size_t i = 0; i < s.size(); ++i) put(row, col + int(i), glyph::Glyph(s[i]), a);
}

void Screen::textKeepAttr(int row, int col, std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    int c = col + int(i);
    // The check must come before the attribute is read, since put would clip only after the array
    // access.
    if (onScreen(row, c)) put(row, c, glyph::Glyph(s[i]), cells_[row - 1][c - 1].attr);
  }
}

void Screen::center(int row, int col, int width, std::string_view s, Attr a) {
  if (width <= 0) return;
  std::string line(size_t(width), ' ');
  std::string_view shown = s.substr(0, std::min<size_t>(s.size(), size_t(width)));
  // An odd spare blank goes to the right: 5 characters in width 10 start at offset 2, leaving 2
  // blanks before and 3 after.
  line.replace(size_t(width - int(shown.size())) / 2, shown.size(), shown);
  text(row, col, line, a);
}

void Screen::paint(int top, int left, int rows, int cols, Attr a) {
  for (int r = top; r < top + rows; ++r)
    for (int c = left; c < left + cols; ++c)
      if (onScreen(r, c)) put(r, c, cells_[r - 1][c - 1].glyph, a);
}

void Screen::fill(int top, int left, int rows, int cols, glyph::Glyph g, Attr a) {
  for (int r = top; r < top + rows; ++r)
    for (int c = left; c < left + cols; ++c) put(r, c, g, a);
}

void Screen::blank(int top, int left, int rows, int cols) {
  for (int r = top; r < top + rows; ++r)
    for (int c = left; c < left + cols; ++c)
      if (onScreen(r, c)) put(r, c, glyph::Blank, cells_[r - 1][c - 1].attr);
}

void Screen::scroll(int top, int left, int rows, int cols, int n) {
  if (n == 0 || rows <= 0 || cols <= 0) return;
  auto copyRow = [&](int from, int to) {
    for (int c = left; c < left + cols; ++c)
      if (onScreen(from, c) && onScreen(to, c)) put(to, c, cells_[from - 1][c - 1].glyph, cells_[from - 1][c - 1].attr);
  };
  int bottom = top + rows - 1;
  // With n = 7 on 5 rows k is 5, so nothing is copied and the whole rectangle is blanked.
  int k = std::min(std::abs(n), rows);
  if (n > 0) {
    // Top down, so each row is read before it is overwritten: rows 5..8 with n = 1 copy 6 to 5, 7
    // to 6, 8 to 7, then row 8 is blanked.
    for (int r = top; r + k <= bottom; ++r) copyRow(r + k, r);
    blank(bottom - k + 1, left, k, cols);
  } else {
    // Moving down needs the opposite order, for the same reason.
    for (int r = bottom; r - k >= top; --r) copyRow(r - k, r);
    blank(top, left, k, cols);
  }
}

void Screen::box(int top, int left, int bottom, int right, BoxStyle style, Attr a) {
  BoxGlyphs g = glyphsOf(style);
  for (int c = left + 1; c < right; ++c) {
    put(top, c, g.h, a);
    put(bottom, c, g.h, a);
  }
  for (int r = top + 1; r < bottom; ++r) {
    put(r, left, g.v, a);
    put(r, right, g.v, a);
  }
  put(top, left, g.tl, a);
  put(top, right, g.tr, a);
  put(bottom, left, g.bl, a);
  put(bottom, right, g.br, a);
}

void Screen::shadow(int top, int left, int bottom, int right, glyph::Glyph g, Attr a) {
  // This column includes the corner at (bottom + 1, right + 1), so the row below stops at right.
  for (int r = top + 1; r <= bottom + 1; ++r) put(r, right + 1, g, a);
  for (int c = left + 1; c <= right; ++c) put(bottom + 1, c, g, a);
}

void Screen::showCursor(int row, int col) { setCursorState(true, row, col); }
void Screen::hideCursor() { setCursorState(false, cursorRow_, cursorCol_); }

void Screen::setCursorState(bool visible, int row, int col) {
  if (visible == cursorVisible_ && row == cursorRow_ && col == cursorCol_) return;
  cursorVisible_ = visible;
  // Clamped, so a backend can always place the cursor: column 81 becomes 80.
  cursorRow_ = std::clamp(row, 1, kRows);
  cursorCol_ = std::clamp(col, 1, kCols);
  ++version_;
}

std::string Screen::glyphsAt(int row, int col, int width) const {
  std::string out;
  // Only the right edge is clipped: col 75 with width 10 gives 6 bytes. The row and col passed
  // must be on the screen.
  for (int c = col; c < col + width && c <= kCols; ++c) out += char(cells_[row - 1][c - 1].glyph);
  return out;
}

void Screen::clear(Attr a) {
  // Writes the cells directly, bypassing put, so the version rises once for the whole screen.
  for (auto& row : cells_)
    for (auto& c : row) c = Cell{glyph::Blank, a};
  cursorVisible_ = false;
  ++version_;
}

}  // namespace kvt
