// The window stack.
#include "runtime/screen/window.h"

#include <algorithm>

namespace kvt {
namespace {

// Holds serials rather than Window pointers, so an entry stays valid when its window is moved to
// another address.
std::vector<int>& stack() {
  static std::vector<int> s;
  return s;
}

int nextSerial() {
  static int n = 0;
  return ++n;
}

}  // namespace

Window::Window(int top, int left, int rows, int cols, std::optional<Attr> fill)
    : top_(top), left_(left), rows_(rows), cols_(cols), serial_(nextSerial()) {
  Screen& s = screen();
  cursorVisible_ = s.cursorVisible();
  cursorRow_ = s.cursorRow();
  cursorCol_ = s.cursorCol();
  saved_.reserve(size_t(rows) * size_t(cols));
  // Cells off the screen are saved as blank Cell values to keep the index regular: in a 3 x 10
  // window the second row starts at saved_[10] even when part of the first is off the screen.
  for (int r = top; r < top + rows; ++r)
    for (int c = left; c < left + cols; ++c) saved_.push_back(Screen::onScreen(r, c) ? s.at(r, c) : Cell{});
  stack().push_back(serial_);
  if (fill) s.fill(top, left, rows, cols, glyph::Blank, *fill);
}

// The new object takes over the serial, so the stack needs no change; clearing o.open_ keeps the
// moved-from window's destructor from restoring.
Window::Window(Window&& o) noexcept
    : top_(o.top_),
      left_(o.left_),
      rows_(o.rows_),
      cols_(o.cols_),
      saved_(std::move(o.saved_)),
      cursorVisible_(o.cursorVisible_),
      cursorRow_(o.cursorRow_),
      cursorCol_(o.cursorCol_),
      serial_(o.serial_) {
  o.open_ = false;
}

Window::~Window() {
  if (open_) restore();
}

void Window::restore() {
  open_ = false;
  Screen& s = screen();
  size_t i = 0;
  // Walks in the constructor's order, and i advances for skipped cells too; otherwise later cells
  // would get the wrong contents.
  for (int r = top_; r < top_ + rows_; ++r)
    for (int c = left_; c < left_ + cols_; ++c, ++i)
      if (Screen::onScreen(r, c)) s.put(r, c, saved_[i].glyph, saved_[i].attr);
  s.setCursorState(cursorVisible_, cursorRow_, cursorCol_);
  auto& st = stack();
  // Searching by serial removes the right entry even when this window is not the last one opened.
  auto it = std::find(st.begin(), st.end(), serial_);
  if (it != st.end()) st.erase(it);
}

int Window::depth() { return int(stack().size()); }

void Window::text(int r, int c, std::string_view g, Attr a) const {
  screen().text(place().row(r), place().col(c), g, a);
}

void Window::center(int r, std::string_view s, Attr a) const { screen().center(place().row(r), left_, cols_, s, a); }

void Window::paint(int r, int c, int rows, int cols, Attr a) const {
  screen().paint(place().row(r), place().col(c), rows, cols, a);
}

void Window::fill(int r, int c, int rows, int cols, glyph::Glyph g, Attr a) const {
  screen().fill(place().row(r), place().col(c), rows, cols, g, a);
}

// Both corners are relative to the window and go through the same Place.
void Window::box(int r1, int c1, int r2, int c2, BoxStyle style, Attr a) const {
  const Place at = place();
  screen().box(at.row(r1), at.col(c1), at.row(r2), at.col(c2), style, a);
}

}  // namespace kvt
