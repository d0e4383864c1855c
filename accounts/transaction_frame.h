// The frame of a table of one account's transactions, shared by the payments
// table and the patients program's visits list: where the list stands, the
// frame around it, and the account's balance in its header.
#pragma once

#include <initializer_list>
#include <string_view>

#include "runtime/screen/window.h"
#include "shared/look.h"

namespace kvt::acc {

// The list's area: eight lines from row 11, columns 4 to 76.
inline constexpr ListArea kTransactionArea{11, 4, 8, 1, 73};

// The colours of the frame: the window, the heading row, the shadow edges.
inline const Attr kFrameBase{Color::White, Color::Blue};
inline const Attr kFrameHeading{Color::Blue, Color::LightGrey};

// One heading's underline on row 10.
struct Underline {
  int col, width;
};

// Draws the frame: the title band with the title at titleCol, the double box,
// the list's box with row 9 painted for the headings (the caller writes them),
// the headings' underlines, the shadow edges, the billed marker's key, row 24's
// keys, the fifth of which (at column 54) is the table's own, and the status row.
void drawTransactionFrame(std::string_view title, int titleCol, std::initializer_list<Underline> underlines,
                          std::string_view ownKey, std::string_view ownKeyLabel);

// The balance of the account in ACC at row 5, columns 66 to 78, with "CR" when
// it is a credit.
void showAccountBalance();

}  // namespace kvt::acc
