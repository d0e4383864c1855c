// Windows: a rectangle of the screen opened over what is there and removed with
// that restored. A Window saves the cells it covers and the cursor when it is
// made, and puts them back when it is destroyed, so "every screen is a window
// opened over the previous one and removed when its procedure returns" holds by
// construction, also when an exception unwinds the procedure.
//
// Invariants:
//  1. Windows are destroyed in the reverse order of their making (they are
//     locals of nested procedures); the window stack checks it and, should it
//     ever be broken, still restores each window's own cells.
//  2. A window draws nothing by itself unless it is given a fill: the
//     procedure paints its layout.
//  3. A place inside a window is said one way: its Place (where the window
//     stands) turns the layout's rows and columns, counted from the window's
//     top-left cell (1, 1), into the screen rows and columns that the screen's
//     functions and the engines take: at.row(r), at.col(c). A window's own
//     drawing functions take the layout's rows and columns and go through it.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "runtime/screen/screen.h"

namespace kvt {

// Where a window stands on the screen: its layout's rows and columns (counted
// from the window's top-left cell) on the screen.
struct Place {
  int top = 1, left = 1;
  constexpr int row(int r) const { return top + r - 1; }
  constexpr int col(int c) const { return left + c - 1; }
};

// A list's rectangle on the screen: its first row and column, its lines, the
// screen rows of one line and its width. A list screen states it once and
// both paints its area and pages its lines (Browse::Setup) with it.
struct ListArea {
  int top = 1, left = 1, rows = 1, rowsPerLine = 1, width = Screen::kCols;
  constexpr int height() const { return rows * rowsPerLine; }  // screen rows
  constexpr int bottom() const { return top + height() - 1; }
  constexpr int right() const { return left + width - 1; }
  // The first screen row of a line (from 1).
  constexpr int rowOf(int line) const { return top + (line - 1) * rowsPerLine; }
  // Blanks the area, keeping its colours.
  void blank() const { screen().blank(top, left, height(), width); }
};

class Window {
 public:
  // Opens a window of rows x cols at screen (top, left). With a fill, the
  // window's area is filled with blanks of that attribute.
  Window(int top, int left, int rows, int cols, std::optional<Attr> fill = std::nullopt);
  // The same at a place.
  Window(Place at, int rows, int cols, std::optional<Attr> fill = std::nullopt)
      : Window(at.top, at.left, rows, cols, fill) {}
  // The whole screen.
  static Window fullScreen(std::optional<Attr> fill = std::nullopt) {
    return Window(1, 1, Screen::kRows, Screen::kCols, fill);
  }
  ~Window();
  Window(Window&& other) noexcept;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  Window& operator=(Window&&) = delete;

  int top() const { return top_; }
  int left() const { return left_; }
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  Place place() const { return {top_, left_}; }

  // Drawing in window coordinates.
  void text(int r, int c, std::string_view glyphs, Attr a) const;
  void center(int r, std::string_view s, Attr a) const;  // across the window's width
  void paint(int r, int c, int rows, int cols, Attr a) const;
  void fill(int r, int c, int rows, int cols, glyph::Glyph g, Attr a) const;
  void box(int r1, int c1, int r2, int c2, BoxStyle style, Attr a) const;

  // Number of windows open now.
  static int depth();

 private:
  void restore();
  int top_, left_, rows_, cols_;
  std::vector<Cell> saved_;
  bool cursorVisible_;
  int cursorRow_, cursorCol_;
  int serial_;
  bool open_ = true;
};

}  // namespace kvt
