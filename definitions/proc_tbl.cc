// PROC_TBL: the procedures by short name, four a page with their description on
// two rows. The same procedure is the superbill form's lookup BPRO_TBL: called
// with the request code 4 it opens at the code in the buffer and Enter picks;
// otherwise Enter changes the highlighted procedure. Ins and Del go through
// PROC_UPD.
#include <string>

#include "definitions/def_look.h"
#include "definitions/definitions.h"
#include "runtime/screen/window.h"
#include "shared/browse.h"

namespace kvt::def {
namespace {

constexpr Place kAt{6, 2};
// The list's area on the screen.
constexpr ListArea kArea{kAt.row(6), kAt.col(9), 4, 2, 61};

// One procedure on two rows from column 9: short name, code and the first half
// of the description; the second half under it.
void showProcedure(int row) {
  const std::string memo = PRO.DESCRIPTION.str();
  screen().text(row, kAt.col(9), " " + PRO.SHORT.str() + " " + PRO.PROC.str() + " " + memo.substr(0, 40) + " ",
                kListBase);
  screen().text(row + 1, kAt.col(9), std::string(20, ' ') + memo.substr(40, 40) + " ", kListBase);
}

void drawTable() {
  listBox(kAt, kArea, kListBase, {{10, 10}, {21, 7}, {29, 40}});
  Screen& s = screen();
  s.text(kAt.row(2), kAt.col(10), "Procedure:", kTitleRow);
  s.text(kAt.row(4), kAt.col(10), "Procedure", kListBase);
  s.text(kAt.row(4), kAt.col(21), "Code", kListBase);
  s.text(kAt.row(4), kAt.col(29), "Description", kListBase);
  listLegend(kAt);
}

}  // namespace

void PROC_TBL() {
  Window window(kAt, 19, 78, kListBase);
  screen().hideCursor();
  blankRow(kAt.row(19), attrs::Message);
  drawTable();
  Browse browse({
      .file = &PROCED_DAT,
      .key = PRO_NAME_KEY,
      .list = kArea,
      .bar = kTwoRowBar,
      .showLine = showProcedure,
      .locator = Browse::Locator{10, kAt.row(2), kAt.col(21), kTitleRow},
      .form = PROC_UPD,
  });
  browse.run();
}

void BPRO_TBL() { PROC_TBL(); }

}  // namespace kvt::def
