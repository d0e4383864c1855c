// The text screen: 25 rows by 80 columns of cells, each a code-page glyph and a
// colour attribute, as on the PC text screens the suite was designed for.
// Programs draw into the one screen of the process (screen()); a backend
// (console.h) shows it. Rows and columns count from 1, as in every screen layout
// of the suite. Drawing is clipped at the screen's edges, never wraps.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/base/glyphs.h"

namespace kvt {

enum class Color : std::uint8_t {
  Black,
  Blue,
  Green,
  Cyan,
  Red,
  Magenta,
  Brown,
  LightGrey,
  DarkGrey,
  LightBlue,
  LightGreen,
  LightCyan,
  LightRed,
  LightMagenta,
  Yellow,
  White,
};

// Attribute byte: bits 0-3 foreground (16 colours), bits 4-6 background (the
// first 8 colours), bit 7 blink.
class Attr {
 public:
  constexpr Attr() = default;
  constexpr Attr(Color fg, Color bg, bool blink = false)
      : v_(std::uint8_t((int(fg) & 15) | ((int(bg) & 7) << 4) | (blink ? 0x80 : 0))) {}
  static constexpr Attr fromByte(std::uint8_t b) {
    Attr a;
    a.v_ = b;
    return a;
  }
  constexpr std::uint8_t byte() const { return v_; }
  constexpr Color fg() const { return Color(v_ & 15); }
  constexpr Color bg() const { return Color((v_ >> 4) & 7); }
  constexpr bool blink() const { return v_ & 0x80; }
  constexpr Attr blinking() const { return fromByte(v_ | 0x80); }
  constexpr bool operator==(const Attr&) const = default;

 private:
  std::uint8_t v_ = 0x07;  // light grey on black
};

// The colours the suite's screens name.
namespace attrs {
inline constexpr Attr Normal{Color::LightGrey, Color::Black};
inline constexpr Attr Message{Color::Yellow, Color::Black};     // row 24 message windows
inline constexpr Attr Status{Color::Cyan, Color::Black};        // row 25 status line
inline constexpr Attr KeyName{Color::Black, Color::LightGrey};  // key names in legends
inline constexpr Attr Highlight{Color::Black, Color::LightGrey};
}  // namespace attrs

struct Cell {
  glyph::Glyph glyph = glyph::Blank;
  Attr attr;
  constexpr bool operator==(const Cell&) const = default;
};

enum class BoxStyle {
  Single,
  Double,
  DoubleTopSingleSide,  // double horizontal lines, single vertical lines
  SingleTopDoubleSide,  // single horizontal lines, double vertical lines
};

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  Cell at(int row, int col) const;  // REQUIRES: on the screen
  static bool onScreen(int row, int col) { return row >= 1 && row <= kRows && col >= 1 && col <= kCols; }

  void put(int row, int col, glyph::Glyph g, Attr a);
  // Writes glyph bytes from (row, col) rightwards with one attribute.
  void text(int row, int col, std::string_view glyphs, Attr a);
  // Writes glyph bytes keeping each cell's attribute (the status line clock).
  void textKeepAttr(int row, int col, std::string_view glyphs);
  // Writes s centred in width columns from col (the rest of the span blank).
  void center(int row, int col, int width, std::string_view s, Attr a);
  // Sets the attribute of a rectangle, keeping the glyphs.
  void paint(int top, int left, int rows, int cols, Attr a);
  // Fills a rectangle with one glyph and attribute.
  void fill(int top, int left, int rows, int cols, glyph::Glyph g, Attr a);
  // Blanks a rectangle, keeping the attributes.
  void blank(int top, int left, int rows, int cols);
  // Moves the rectangle's contents up (n > 0) or down (n < 0) by |n| rows; the
  // rows that open up are blanked keeping their attributes.
  void scroll(int top, int left, int rows, int cols, int n);
  // A box whose corners are (top, left) and (bottom, right), lines only: the
  // inside is left as it is.
  void box(int top, int left, int bottom, int right, BoxStyle style, Attr a);
  // The shadow of a box: the column right of it (rows top+1..bottom+1) and the
  // row under it (columns left+1..right+1), drawn with one glyph and attribute.
  void shadow(int top, int left, int bottom, int right, glyph::Glyph g, Attr a);

  // The text cursor: where it is and whether it shows.
  void showCursor(int row, int col);
  void hideCursor();
  bool cursorVisible() const { return cursorVisible_; }
  int cursorRow() const { return cursorRow_; }
  int cursorCol() const { return cursorCol_; }
  void setCursorState(bool visible, int row, int col);

  // The glyphs of columns col..col+width-1 of a row, as bytes (tests, golden screens).
  std::string glyphsAt(int row, int col = 1, int width = kCols) const;
  // The same as UTF-8 text.
  std::string rowUtf8(int row) const { return glyph::toUtf8(glyphsAt(row)); }

  // Bumped on every change; a backend redraws only when it moved.
  std::uint64_t version() const { return version_; }
  void clear(Attr a = attrs::Normal);

 private:
  Cell cells_[kRows][kCols];
  bool cursorVisible_ = false;
  int cursorRow_ = 1, cursorCol_ = 1;
  std::uint64_t version_ = 0;
};

// The process's one screen.
Screen& screen();

}  // namespace kvt
