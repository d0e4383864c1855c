// DOC_SEL: the practice's doctors by number, the payment form's lookup of a
// doctor. In lookup mode the list opens on the doctor last accepted in the
// form (or the next one by number) and Enter picks the highlighted doctor.
#include <string>

#include "accounts/accounts.h"
#include "runtime/screen/window.h"
#include "shared/browse.h"
#include "shared/form.h"
#include "shared/look.h"

namespace kvt::acc {
namespace {

const Attr kWindow{Color::Black, Color::Brown};

constexpr Place kAt{10, 2};
// The list's area on the screen.
constexpr ListArea kArea{kAt.row(4), kAt.col(16), 4, 1, 50};

void showDoctor(int screenRow) {
  static const Picture kPhone = Picture::pattern("(###) ###-####");
  const std::string name = std::string(DOC.FIRST.trimmed()) + " " + std::string(DOC.LAST.view());
  std::string line = Picture::number(2).zeroFill().format(DOC.REC_ID) + "  " + Picture::text(29).format(name) + "  " +
                     kPhone.format(DOC.PHONE.raw());
  line.resize(50, ' ');
  screen().text(screenRow, kAt.col(16), line, kWindow);
}

void drawList() {
  screen().box(kAt.row(1), kAt.col(14), kAt.row(8), kAt.col(66), BoxStyle::Single, kWindow);
  screen().shadow(kAt.row(1), kAt.col(14), kAt.row(8), kAt.col(66), glyph::LightShade, look::Shadow);
  screen().text(kAt.row(2), kAt.col(16), "No  Doctor name                    Home phone", kWindow);
  screen().fill(kAt.row(3), kAt.col(16), 1, 2, glyph::DH, kWindow);
  screen().fill(kAt.row(3), kAt.col(20), 1, 11, glyph::DH, kWindow);
  screen().fill(kAt.row(3), kAt.col(51), 1, 10, glyph::DH, kWindow);
  look::legend(kAt.row(15),
               {{kAt.col(16), look::kScrollArrows, true},
                {kAt.col(20), "Scroll"},
                {kAt.col(53), "Enter", true},
                {kAt.col(59), "Select"}},
               kWindow);
}

}  // namespace

void DOC_SEL() {
  if (DOCTOR_DAT.records(1) <= 0) return;  // no doctor: nothing to pick
  Window window(kAt, 15, 78, kWindow);
  screen().hideCursor();
  drawList();
  DOCTOR_DAT.clear();
  DOC.REC_ID = lastDoctor;
  Browse browse({
      .file = &DOCTOR_DAT,
      .key = DOC_REC_KEY,
      .list = kArea,
      .showLine = showDoctor,
      .insert = false,
      .remove = false,
      .enter = Browse::EnterMode::Nothing,
      .f2Selects = false,
      .whenEmpty = [](Browse&) { return Browse::Exit::Leave; },
  });
  browse.run();
}

bool acceptDoctor(Byte number) {
  DOCTOR_DAT.clear();
  DOC.REC_ID = number;
  if (!DOCTOR_DAT.get(DOC_REC_KEY) && !Form::lookup(DOC_SEL)) return false;
  lastDoctor = DOC.REC_ID;
  lastDoctorName = std::string(DOC.FIRST.trimmed()) + " " + std::string(DOC.LAST.view());
  return true;
}

}  // namespace kvt::acc
