// MED_TBL: the medications by name, two a page: each on four rows with its
// dosage text and the names of its four contraindications. Ins, Enter and Del
// go through MED_UPD.
#include <string>

#include "definitions/contra_names.h"
#include "definitions/def_look.h"
#include "definitions/definitions.h"
#include "runtime/screen/window.h"
#include "shared/browse.h"

namespace kvt::def {
namespace {

constexpr Place kAt{6, 2};
// The list's area on the screen.
constexpr ListArea kArea{kAt.row(6), kAt.col(8), 2, 4, 65};

// One medication on four rows from column 8: the name, the dosage's two halves
// and a line of underscores; beside them at column 52 the contraindications.
void showMedication(int row) {
  const Medication m = MED;  // the names are read through the diagnosis buffer
  const std::string dosage = m.DOSAGE.str();
  const std::string left[] = {" " + m.MEDICATION.str() + std::string(23, ' '), "   " + dosage.substr(0, 40) + " ",
                              "   " + dosage.substr(40, 40) + " ", "   " + std::string(40, '_') + " "};
  const Str<7>* codes[] = {&m.CONTRA1, &m.CONTRA2, &m.CONTRA3, &m.CONTRA4};
  for (int r = 0; r < 4; ++r) {
    Str<20> name;
    name = contraName(*codes[r]);
    screen().text(row + r, kAt.col(8), left[r] + name.str() + " ", kListBase);
  }
  MED = m;
}

void drawTable() {
  listBox(kAt, kArea, kListBase, {{9, 42}, {52, 20}});
  Screen& s = screen();
  s.text(kAt.row(2), kAt.col(9), "Medication:", kTitleRow);
  s.text(kAt.row(4), kAt.col(9), "Medication / Dosage", kListBase);
  s.text(kAt.row(4), kAt.col(52), "Contraindications", kListBase);
  blankRow(kAt.row(19), attrs::Message);
  listLegend(kAt);
}

}  // namespace

void MED_TBL() {
  Window window(kAt, 19, 78, kListBase);
  screen().hideCursor();
  drawTable();
  Browse browse({
      .file = &MEDICAT_DAT,
      .key = MED_MED_KEY,
      .list = kArea,
      .showLine = showMedication,
      .locator = Browse::Locator{20, kAt.row(2), kAt.col(21), kTitleRow},
      .form = MED_UPD,
  });
  browse.run();
}

}  // namespace kvt::def
