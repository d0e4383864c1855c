// DF_ACC: the viewer of the ledger card. Shows the ledger lines eight at a
// time over the card, with the end marker once the view reaches past the last
// line and the account's totals below; F4 prints the card.
#include <algorithm>
#include <string>
#include <vector>

#include "accounts/accounts.h"
#include "accounts/ledger.h"
#include "runtime/screen/console.h"
#include "runtime/screen/window.h"

namespace kvt::acc {
namespace {

const Attr kWindow{Color::Black, Color::LightGrey};
const Attr kLine{Color::Black, Color::Cyan};
const Attr kEdge{Color::Black, Color::Blue};
const Attr kFigure{Color::LightGreen, Color::Black};

// The viewer's window stands at row 11; its layout counts from its top-left cell.
constexpr Place kAt{11, 1};
constexpr int kRows = 8;

void drawViewer() {
  Screen& s = screen();
  s.fill(kAt.row(1), kAt.col(2), kRows, 1, glyph::SV, kWindow);
  s.fill(kAt.row(1), kAt.col(78), kRows, 1, glyph::SV, kWindow);
  s.fill(kAt.row(9), kAt.col(3), 1, 75, glyph::SH, kWindow);
  s.put(kAt.row(9), kAt.col(2), glyph::SBL, kWindow);
  s.put(kAt.row(9), kAt.col(78), glyph::SBR, kWindow);
  s.fill(kAt.row(1), kAt.col(79), 9, 1, glyph::FullBlock, kEdge);
  s.fill(kAt.row(10), kAt.col(3), 1, 77, glyph::UpperHalf, kEdge);
  s.fill(kAt.row(11), kAt.col(1), 1, Screen::kCols, glyph::DH, kWindow);
  s.fill(kAt.row(13), kAt.col(1), 1, Screen::kCols, glyph::DH, kWindow);
  s.fill(kAt.row(12), kAt.col(1), 1, 14, glyph::MediumShade, kWindow);
  s.fill(kAt.row(12), kAt.col(33), 1, 10, glyph::MediumShade, kWindow);
  s.text(kAt.row(12), kAt.col(17), "Account Total", kWindow);
  for (int col : {43, 51, 64}) {
    s.put(kAt.row(11), kAt.col(col), glyph::DTeeDown, kWindow);
    s.text(kAt.row(12), kAt.col(col), "|", kWindow);
    s.put(kAt.row(13), kAt.col(col), glyph::DTeeUp, kWindow);
  }
}

void showTotals(const LedgerTotals& t) {
  Screen& s = screen();
  s.text(kAt.row(12), kAt.col(44), chargePicture().format(t.chargeDollars), kFigure);
  s.text(kAt.row(12), kAt.col(52), paymentPicture().format(t.paymentCents), kFigure);
  s.text(kAt.row(12), kAt.col(62), creditMarker(t.paymentCents < 0), kFigure);
  s.text(kAt.row(12), kAt.col(65), paymentPicture().format(t.balanceCents), kFigure);
  s.text(kAt.row(12), kAt.col(75), creditMarker(t.balanceCents < 0), kFigure);
}

// The eight rows from line `top` (from 1); the rows past the last line are blank.
void showPage(const std::vector<std::string>& lines, int top) {
  const int n = int(lines.size());
  Screen& s = screen();
  s.fill(kAt.row(1), kAt.col(3), kRows, 75, glyph::Blank, kLine);
  for (int i = 0; i < kRows && top + i <= n; ++i)
    s.text(kAt.row(1 + i), kAt.col(4), lines[std::size_t(top + i - 1)], kLine);
  if (top + kRows - 1 > n) s.text(kAt.row(kRows), kAt.col(25), "***  END OF LEDGER REPORT  ***", kLine);
}

}  // namespace

void DF_ACC(const std::vector<std::string>& lines, const LedgerTotals& totals) {
  Window viewer(kAt, 13, Screen::kCols, kWindow);
  drawViewer();
  showTotals(totals);
  const int n = int(lines.size());
  const int lastPage = std::max(1, n - kRows + 1);
  int top = 1;
  for (;;) {
    showPage(lines, top);
    const int previous = top;
    switch (console::waitKey()) {
      case Key::Up: top = std::max(1, top - 1); break;
      case Key::Down:
        if (top + 1 <= n) ++top;
        break;
      case Key::PgUp: top = std::max(1, top - kRows); break;
      // Forward a page, never past the last page (a view moved further by Down stays).
      case Key::PgDn: top = std::max(top, std::min(top + kRows, lastPage)); break;
      case Key::Home: top = 1; break;
      case Key::End: top = lastPage; break;
      case Key::Left:
      case Key::Right:
      case Key::CtrlLeft:
      case Key::CtrlRight: console::beep(); break;
      case Key::F4: ACLG_LPT(); break;
      case Key::Esc:
      case Key::F10: return;
      default: break;
    }
    if (top > n) top = previous;
  }
}

}  // namespace kvt::acc
