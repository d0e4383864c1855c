// The frame of a table of one account's transactions (see transaction_frame.h).
#include "accounts/transaction_frame.h"

#include <cstdint>

#include "accounts/accounts.h"
#include "runtime/screen/accept.h"
#include "runtime/screen/picture.h"
#include "shared/books.h"
#include "shared/status_line.h"

namespace kvt::acc {

// Paints the fixed parts shared by the account's transaction tables. Callers add their labels and
// column headings afterwards, since the heading band in row 9 and the underlines in row 10 are
// laid here first.
void drawTransactionFrame(std::string_view title, int titleCol, std::initializer_list<Underline> underlines,
                          std::string_view ownKey, std::string_view ownKeyLabel) {
  static const Attr kEdge{Color::Black, Color::Blue};
  constexpr ListArea a = kTransactionArea;
  Screen& s = screen();
  look::triangleBand(1, 14, 15, title, titleCol);
  s.box(2, 1, 23, 80, BoxStyle::Double, kFrameBase);
  // The list's box: one column out of its area on each side, one row below it.
  s.box(8, a.left - 1, a.bottom() + 1, a.right() + 1, BoxStyle::Single, kFrameBase);
  // Columns 4 to 76, the same 73 columns that a list line fills.
  s.paint(9, 4, 1, 73, kFrameHeading);
  for (const Underline& u : underlines) s.fill(10, u.col, 1, u.width, glyph::DH, kFrameBase);
  // With the next fill this makes one L-shaped edge: column 78 down rows 9 to 19, then row 20 from
  // column 4 to 78.
  s.fill(9, 78, 11, 1, glyph::FullBlock, kEdge);
  s.fill(20, 4, 1, 75, glyph::UpperHalf, kEdge);
  s.text(22, 56, "* = Billed Transaction", kFrameBase);
  s.fill(24, 1, 1, Screen::kCols, glyph::Blank, attrs::Message);
  const char down[] = {char(glyph::ArrowDown), '\0'}, up[] = {char(glyph::ArrowUp), '\0'};
  // The caller's key has columns 54 and 55 if a blank is to stay before its label at 57; the label
  // must end before F10 at 72.
  look::legend(24,
               {{2, "Ins", true},
                {6, "Add"},
                {12, "Enter", true},
                {18, "Select"},
                {27, "Del", true},
                {31, "Delete"},
                {40, down, true},
                {42, up, true},
                {44, "Scroll"},
                {54, ownKey, true},
                {57, ownKeyLabel},
                {72, "F10", true},
                {76, "Exit"}},
               attrs::Message);
  paintStatusRow();
}

// Works from the ACC buffer alone, so a caller reloads the account first when postings may have
// changed it.
void showAccountBalance() {
  static const Picture kBalance = Picture::number(5, 2).currency().commas().trailingMinus();
  const std::int64_t balance = balanceCents(ACC);
  display(5, 66, kBalance, balance, kFrameBase);
  // A balance at or above zero writes blanks, clearing a CR left by an earlier call.
  display(5, 77, Picture::text(2), balance < 0 ? "CR" : "", kFrameBase);
}

}  // namespace kvt::acc
