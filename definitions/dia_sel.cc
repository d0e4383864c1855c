// DIA_SEL: the diagnoses by name for the medication form to pick a
// contraindication from. It opens at the name in the buffer (the nearest one);
// Enter or F2 picks (request code 0), F10 and Esc leave without a pick. There
// is no Ins or Del, but an empty file opens the diagnosis form first.
#include <string>

#include "definitions/def_look.h"
#include "definitions/definitions.h"
#include "runtime/screen/window.h"
#include "shared/browse.h"

namespace kvt::def {
namespace {

const Attr kBox{Color::Black, Color::Cyan};
const Attr kDescription = attrs::Highlight;

constexpr Place kAt{7, 2};
// The list's area on the screen.
constexpr ListArea kArea{kAt.row(6), kAt.col(8), 4, 2, 63};

// One diagnosis on two rows from column 8: the name at 9, the description's
// halves at 30 (black on light grey).
void showDiagnosis(int row) {
  const std::string memo = DIA.DESCRIPTION.str();
  Screen& s = screen();
  s.text(row, kAt.col(8), " " + DIA.DIAGNOSIS.str() + " ", kBox);
  s.text(row + 1, kAt.col(8), std::string(22, ' '), kBox);
  s.text(row, kAt.col(30), memo.substr(0, 40), kDescription);
  s.text(row + 1, kAt.col(30), memo.substr(40, 40), kDescription);
  s.text(row, kAt.col(70), " ", kBox);
  s.text(row + 1, kAt.col(70), " ", kBox);
}

void drawList() {
  Screen& s = screen();
  s.fill(kAt.row(1), kArea.left - 1, kArea.bottom() + 1 - kAt.row(1) + 1, kArea.width + 2, glyph::Blank, kBox);
  listBox(kAt, kArea, kBox, {{9, 20}, {30, 40}});
  s.text(kAt.row(2), kAt.col(8), " Diagnosis: ", kTitleRow);
  s.text(kAt.row(4), kAt.col(9), "Diagnosis", kBox);
  s.text(kAt.row(4), kAt.col(30), "Description", kBox);
  s.paint(kArea.top, kAt.col(30), kArea.height(), 40, kDescription);
  blankRow(kAt.row(18), attrs::Message);
  look::legend(kAt.row(18),
               {{kAt.col(9), kScrollKeys, true},
                {kAt.col(13), "Scroll"},
                {kAt.col(34), "Enter", true},
                {kAt.col(40), "Select"},
                {kAt.col(64), "F10", true},
                {kAt.col(68), "Exit"}},
               attrs::Message);
}

}  // namespace

void DIA_SEL() {
  Window window(kAt, 18, 78, kListBase);
  screen().hideCursor();
  drawList();
  Browse browse({
      .file = &DIAGNOS_DAT,
      .key = DIA_DIA_KEY,
      .list = kArea,
      .showLine = showDiagnosis,
      .locator = Browse::Locator{20, kAt.row(2), kAt.col(20), kTitleRow},
      .form = DIA_UPD,
      .insert = false,
      .remove = false,
      .addWhenEmpty = true,
      .enter = Browse::EnterMode::Pick,
  });
  browse.run();
}

}  // namespace kvt::def
