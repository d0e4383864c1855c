// DOC_TBL: the doctors table, the doctors program's home screen. All doctors in
// name order; Ins, Enter and Del go through the doctor form, F10 and Esc hand
// back to the program that started KVT_DOC (the menu unless one was named).
#include <string>

#include "doctors/doctors.h"
#include "runtime/screen/window.h"
#include "shared/browse.h"
#include "shared/handover.h"
#include "shared/look.h"
#include "shared/program.h"
#include "shared/status_line.h"

namespace kvt::doc {
namespace {

const Attr kTable{Color::White, Color::Blue};
const Attr kHeading{Color::Yellow, Color::Blue};
const Attr kEntry{Color::Yellow, Color::Blue};

// The list's area on the screen.
constexpr ListArea kArea{7, 2, 16, 1, 78};

// One list line: name, number, telephone, city and state.
void showDoctor(int row) {
  static const Picture kPhone = Picture::pattern("(###) ###-####");
  const std::string name = std::string(DOC.LAST.trimmed()) + " " + std::string(DOC.FIRST.view());
  std::string line = " " + Picture::text(29).format(name) + " " + Picture::number(2).zeroFill().format(DOC.REC_ID) +
                     "  " + kPhone.format(DOC.PHONE.raw()) + "  " + Picture::text(16).format(DOC.CITY.view()) + " " +
                     Picture::text(2).format(DOC.STATE.view());
  line.resize(78, ' ');
  screen().text(row, 2, line, kTable);
}

void drawTable() {
  Screen& s = screen();
  look::band(1, "D O C T O R S", 34);
  s.text(3, 3, "Doctor Name:", kHeading);
  s.text(5, 3, "Name", kHeading);
  s.text(5, 33, "No", kHeading);
  s.text(5, 37, "Phone", kHeading);
  s.text(5, 53, "City", kHeading);
  s.text(5, 70, "St", kHeading);
  s.fill(24, 1, 1, Screen::kCols, glyph::Blank, look::LegendText);
  look::legend(24, {{2, look::kScrollArrows, true},
                    {5, "Scroll"},
                    {12, "Ins", true},
                    {16, "Add"},
                    {20, "Enter", true},
                    {26, "Select"},
                    {33, "Del", true},
                    {37, "Delete"},
                    {73, "F10", true},
                    {77, "Exit"}});
  paintStatusRow();
}

// One run of the table, until the user leaves it.
void runTable() {
  Window table = Window::fullScreen(kTable);
  screen().hideCursor();
  drawTable();
  // Counted once: adds and deletes show in the count when the table is entered again.
  display(3, 74, Picture::count(5), DOCTOR_DAT.records(), kHeading);
  Browse browse({
      .file = &DOCTOR_DAT,
      .key = DOC_DR_KEY,
      .list = kArea,
      .showLine = showDoctor,
      .locator = Browse::Locator{16, 3, 16, kEntry},
      .form = DOC_UPD,
      // A doctor that transactions or the journal name is not deleted: refused
      // before the delete form opens.
      .mayAct =
          [](Browse&, Key k) {
            if (k != Key::Del) return Browse::Act::Go;
            const DoctorTies ties = tiesOf(DOC.REC_ID);
            if (!ties.any()) return Browse::Act::Go;
            tellTies(ties, "Not deleted");
            return Browse::Act::Drop;
          },
  });
  browse.run();
}

// The hand-over back: to the program that named itself, or the menu.
void handBack() {
  if (returnTo == "KVT_ACC") handOver({"Loading ACCOUNTS", 31, 47}, "KVT_ACC");
  else if (!returnTo.empty()) handOver({"Loading " + returnTo, 31, 31 + 8 + int(returnTo.size())}, returnTo);
  else handOver({"Loading MAIN MENU", 31, 49}, "KVT_MNU");
}

}  // namespace

void DOC_TBL() {
  registerShowTime();
  requestCode = kRequestDone;
  for (;;) {
    runTable();
    handBack();  // returns only when the hand-over failed: the table again
  }
}

}  // namespace kvt::doc
