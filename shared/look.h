// The suite's look, written once: the shaded title band, the key legend of row
// 24 (key names black on light grey) and the one-line notices on row 24 that wait
// for a key.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "runtime/screen/screen.h"

namespace kvt::look {

inline constexpr Attr Band{Color::Yellow, Color::Blue};
inline constexpr Attr BandShade{Color::LightBlue, Color::Blue};
inline constexpr Attr Shadow{Color::DarkGrey, Color::Black};
inline constexpr Attr LegendText{Color::LightGrey, Color::Black};

// A band of medium shade across the screen row with the title at a column.
void band(int row, std::string_view title, int col);
// The other title band: the row bright white on black, `left` light-shade
// blocks and a right-pointing triangle at its start, a left-pointing triangle and
// `right` blocks at its end (light grey on black), the title at a column.
void triangleBand(int row, int left, int right, std::string_view title, int col);

// One piece of a row: a text at a column. Legend pieces are key names or the
// labels beside them; notice pieces may blink.
struct Piece {
  int col;
  std::string_view text;
  bool key = false;     // legend: a key name
  bool blink = false;   // notice: the text blinks
  bool bright = false;  // notice: bright white in place of yellow
};

// Fixed texts of a layout (the labels of a form), each at its row and column.
struct Label {
  int row, col;
  std::string_view text;
};
void labels(std::initializer_list<Label> texts, Attr a);

// The down and up arrows a legend shows before "Scroll".
inline constexpr char kScrollArrows[] = {char(glyph::ArrowDown), char(glyph::ArrowUp), '\0'};

// Writes a key legend into a row (the row is not cleared first).
void legend(int row, std::initializer_list<Piece> pieces, Attr label = LegendText);

// A one-line window on row 24 (yellow on black) with the pieces, a beep, a wait
// for any key; the window is removed when the key comes.
void notice(std::initializer_list<Piece> pieces);
// The same with one text centred in the 80 columns, fitted to them (fitted()).
void notice(std::string_view centred, bool blink = false);

// A notice's text made to fit width columns. A text that fits is kept. A longer
// one keeps its instruction whole (the text from the blanks before its last
// " - " on, when what follows the dash begins with "Press") and cuts the detail before it, ending
// the cut detail with "..."; a text without an instruction is cut and ends with
// "...".
std::string fitted(std::string_view text, int width = Screen::kCols);

}  // namespace kvt::look
