// DIA_TBL and BDIA_TBL: the diagnoses by name, four a page with their
// description on two rows. DIA_TBL keeps the file (Ins, Enter to change, Del);
// BDIA_TBL is the superbill form's lookup: Ins adds, Enter only picks (called
// with the request code 4), there is no Del. Both pick in lookup mode.
#include <string>

#include "definitions/def_look.h"
#include "definitions/definitions.h"
#include "runtime/screen/window.h"
#include "shared/browse.h"

namespace kvt::def {
namespace {

constexpr Place kAt{6, 2};
// The list's area on the screen.
constexpr ListArea kArea{kAt.row(6), kAt.col(4), 4, 2, 71};

// One diagnosis on two rows from column 4: name, code and the first half of the
// description; the second half under it.
void showDiagnosis(int row) {
  const std::string memo = DIA.DESCRIPTION.str();
  screen().text(row, kAt.col(4), " " + DIA.DIAGNOSIS.str() + " " + DIA.CODE.str() + " " + memo.substr(0, 40) + " ",
                kListBase);
  screen().text(row + 1, kAt.col(4), std::string(30, ' ') + memo.substr(40, 40) + " ", kListBase);
}

void drawTable() {
  listBox(kAt, kArea, kListBase, {{5, 20}, {26, 7}, {34, 40}});
  Screen& s = screen();
  s.text(kAt.row(2), kAt.col(4), " Diagnosis:", kTitleRow);
  s.text(kAt.row(4), kAt.col(5), "Diagnosis", kListBase);
  s.text(kAt.row(4), kAt.col(26), "Code", kListBase);
  s.text(kAt.row(4), kAt.col(34), "Description", kListBase);
  blankRow(kAt.row(19), attrs::Message);
}

void runTable(bool keeps) {
  Window window(kAt, 19, 78, kListBase);
  screen().hideCursor();
  drawTable();
  if (keeps) listLegend(kAt);
  else
    look::legend(kAt.row(19),
                 {{kAt.col(4), kScrollKeys, true},
                  {kAt.col(8), "Scroll"},
                  {kAt.col(26), "Ins", true},
                  {kAt.col(30), "Add"},
                  {kAt.col(45), "Enter", true},
                  {kAt.col(51), "Select"},
                  {kAt.col(69), "F10", true},
                  {kAt.col(73), "Exit"}},
                 attrs::Message);
  Browse browse({
      .file = &DIAGNOS_DAT,
      .key = DIA_DIA_KEY,
      .list = kArea,
      .bar = kTwoRowBar,
      .showLine = showDiagnosis,
      .locator = Browse::Locator{20, kAt.row(2), kAt.col(16), kTitleRow},
      .form = DIA_UPD,
      .remove = keeps,
      .enter = keeps ? Browse::EnterMode::Change : Browse::EnterMode::Nothing,
  });
  browse.run();
}

}  // namespace

void DIA_TBL() { runTable(true); }
void BDIA_TBL() { runTable(false); }

}  // namespace kvt::def
