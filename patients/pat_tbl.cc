// PAT_TBL: the patients table, the patients program's home screen. Every
// patient by last name with its patient number, date of birth, last visit and
// next appointment; Ins, Enter and Del go through the patient form, F3 opens the
// patient's visits and charges, F10 hands over to the suite's menu.
#include <algorithm>
#include <cstdint>
#include <string>

#include "patients/patients.h"
#include "patients/visits.h"
#include "runtime/screen/console.h"
#include "runtime/screen/window.h"
#include "shared/browse.h"
#include "shared/handover.h"
#include "shared/look.h"
#include "shared/program.h"
#include "shared/status_line.h"

namespace kvt::pat {
namespace {

const Attr kTable{Color::White, Color::Blue};
const Attr kHeading{Color::Yellow, Color::Blue};
const Attr kEntry{Color::Yellow, Color::Blue};

// The list's area on the screen.
constexpr ListArea kArea{7, 2, 16, 1, 78};
// The count's columns: a count that does not fit shows the largest number that
// fits in one column less, and a plus sign.
constexpr int kCountWidth = 5;

// One list line: name, patient number, birth date, last visit, next appointment.
void showPatient(int row) {
  static const Picture kId = Picture::pattern("###-##-####-#");
  static const Picture kBirth = Picture::date(10);
  static const Picture kDay = Picture::date(8);
  const std::string name = std::string(PAT.LAST.trimmed()) + ", " + std::string(PAT.FIRST.view());
  const std::string line = " " + Picture::text(30).format(name) + " " + kId.format(PAT.PAT_ID.raw()) + " " +
                           kBirth.format(PAT.DOB) + "  " + kDay.format(PAT.LAST_APPT) + "  " +
                           kDay.format(PAT.APPT_DATE) + "  ";
  screen().text(row, kArea.left, line, kTable);
}

void drawTable() {
  Screen& s = screen();
  look::band(1, "P A T I E N T S", 33);
  s.text(3, 3, "Patient Name:", kHeading);
  s.text(5, 3, "Name", kHeading);
  s.text(5, 34, "Patient No.", kHeading);
  s.text(5, 48, "Birth date", kHeading);
  s.text(5, 59, "Last Visit", kHeading);
  s.text(5, 69, "Next Appt.", kHeading);
  s.fill(24, 1, 1, Screen::kCols, glyph::Blank, look::LegendText);
  look::legend(24, {{2, look::kScrollArrows, true},
                    {5, "Scroll"},
                    {12, "Ins", true},
                    {16, "Add"},
                    {20, "Enter", true},
                    {26, "Select"},
                    {33, "Del", true},
                    {37, "Delete"},
                    {44, "F3", true},
                    {47, "Visits"},
                    {73, "F10", true},
                    {77, "Exit"}});
  paintStatusRow();
}

void tellHasTransactions() { look::notice("Not deleted: the patient has transactions - Press any key", true); }

void runTable() {
  Window table = Window::fullScreen(kTable);
  screen().hideCursor();
  drawTable();
  // Counted once, and no further than the field shows.
  display(3, 74, Picture::count(kCountWidth), std::max<std::int64_t>(PATIENT_DAT.records(100000), 0), kHeading);

  Browse browse({
      .file = &PATIENT_DAT,
      .key = PAT_NAME_KEY,
      .list = kArea,
      .showLine = showPatient,
      .locator = Browse::Locator{16, 3, 17, kEntry},
      .form = PAT_UPD,
      .escLeaves = false,
      .upToLocator = true,
      .escToLocator = true,
      .ownKeys = {Key::F3},
      // F3: the highlighted patient's visits and charges.
      .ownKey =
          [](Browse& table, Key) {
            if (table.listHasFocus() && table.readHighlighted()) VIS_TBL();
            return Browse::After::Refill;
          },
      .leave =
          [](Browse&) {
            handOver({"Loading MAIN MENU", 31, 49}, "KVT_MNU");
            return Browse::Exit::Stay;
          },
      // A patient that transactions name is not deleted: they would name no patient.
      .mayAct =
          [](Browse&, Key k) {
            if (k != Key::Del || !hasTransactions(PAT.PAT_ID)) return Browse::Act::Go;
            tellHasTransactions();
            return Browse::Act::Drop;
          },
  });
  browse.run();
}

}  // namespace

void PAT_TBL() {
  registerShowTime();
  requestCode = kRequestDone;
  // An operation abandoned starts the table again.
  atRestartPoint(runTable);
}

}  // namespace kvt::pat
