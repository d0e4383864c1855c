// The look the definitions program's screens share: the boxed list windows
// (a title row, a separator, headings and their double underlines, a shadow of
// light shade), the form boxes (single lines top and left, double lines right
// and bottom), each drawn on a window at its Place (window.h).
#pragma once

#include <initializer_list>
#include <string_view>

#include "runtime/screen/screen.h"
#include "runtime/screen/window.h"
#include "shared/look.h"

namespace kvt::def {

inline constexpr Attr kListBase{Color::Black, Color::Brown};
inline constexpr Attr kTitleRow{Color::White, Color::Black};
inline constexpr Attr kLightShadow{Color::LightGrey, Color::Black};
inline constexpr Attr kFormLabel{Color::Cyan, Color::Black};
inline constexpr Attr kFormTitle{Color::Red, Color::Black};
inline constexpr Attr kFormEntry = attrs::Highlight;
// The bar of the diagnosis and procedure lists.
inline constexpr Attr kTwoRowBar{Color::LightGrey, Color::Black};

// The scroll keys of this program's key rows: a down arrow, a blank and an up
// arrow, shown as one key name.
inline constexpr char kScrollKeys[] = {char(glyph::ArrowDown), ' ', char(glyph::ArrowUp), '\0'};

// One underline of a list's heading row: `width` double lines from `col`.
struct Underline {
  int col, width;
};

// A list box around a list area, on a window placed at `at`: the box from
// window row 1 to one row below the area, one column out of it on each side;
// the separator of row 3, the title row 2 painted white on black from the
// box's second column to its last but one, the heading underlines of row 5
// and the light-shade shadow right of and under the box.
void listBox(const Place& at, const ListArea& list, Attr box, std::initializer_list<Underline> underlines);

// A form box between two window rows and columns: single-line top-left corner,
// top edge and left side, double-line right side and bottom.
void formBox(const Place& at, int top, int left, int bottom, int right, Attr a);

// The key row of the lists that keep their file, on window row 19 of a window
// placed at `at`: Scroll, Ins Add, Enter Select, Del Delete, F10 Exit.
void listLegend(const Place& at);

// Paints one screen row (of the window) in an attribute, blank.
void blankRow(int screenRow, Attr a);

}  // namespace kvt::def
