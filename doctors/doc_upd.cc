// DOC_UPD: the doctor form. Adds, changes and deletes one doctor; a new doctor is
// offered the first free number. A doctor's number is kept while transactions
// or journal entries name it.
#include <string>

#include "doctors/doctors.h"
#include "runtime/screen/window.h"
#include "shared/form.h"
#include "shared/look.h"
#include "shared/program.h"

namespace kvt::doc {
namespace {

const Attr kForm{Color::White, Color::Blue};
const Attr kTitle{Color::LightRed, Color::Blue};
const Attr kEntry{Color::Yellow, Color::Blue};
const Attr kShadowEdge{Color::LightGrey, Color::Black};

// The form's window stands at row 5 over the table; row 24 stays the screen's
// message line.
constexpr Place kAt{5, 1};

// The number the form last checked: the save compares it with the number on
// file (the record in the buffer then is the file's).
Byte typedNumber = 0;

void drawForm() {
  Screen& s = screen();
  s.fill(kAt.row(1), kAt.col(14), 18, 53, glyph::Blank, kForm);
  s.box(kAt.row(1), kAt.col(14), kAt.row(18), kAt.col(66), BoxStyle::Single, kForm);
  s.fill(kAt.row(2), kAt.col(67), 17, 1, glyph::DV, kShadowEdge);
  s.fill(kAt.row(19), kAt.col(15), 1, 52, glyph::DH, kShadowEdge);
  s.put(kAt.row(19), kAt.col(67), glyph::DBR, kShadowEdge);
  look::labels({{kAt.row(4), kAt.col(16), " Number     :"},
                {kAt.row(5), kAt.col(16), " First      :"},
                {kAt.row(6), kAt.col(16), " Last       :"},
                {kAt.row(7), kAt.col(16), " Licence    :"},
                {kAt.row(8), kAt.col(16), " DDA No     :"},
                {kAt.row(10), kAt.col(16), " Address    :"},
                {kAt.row(11), kAt.col(16), " City       :"},
                {kAt.row(12), kAt.col(16), " State      :"},
                {kAt.row(12), kAt.col(40), "Zip :"},
                {kAt.row(12), kAt.col(51), "-"},
                {kAt.row(13), kAt.col(16), " Phone      :"},
                {kAt.row(15), kAt.col(16), " Blue Cross :"},
                {kAt.row(16), kAt.col(16), " Medicare   :"},
                {kAt.row(17), kAt.col(16), " Other ins. :"}},
               kForm);
  s.fill(24, 1, 1, Screen::kCols, glyph::Blank, look::LegendText);
}

// A change of the number of a doctor on file that something names.
bool renumbersNamedDoctor(Byte onFile, Byte typed, DoctorTies& ties) {
  if (requestCode == kRequestAdd || onFile == typed) return false;
  ties = tiesOf(onFile);
  return ties.any();
}

// The number: 1 to 99, unique, and kept while transactions or journal entries
// name the doctor. Checked again at the save, however the field was left.
Form::Check doctorNumber(Form& form) {
  if (DOC.REC_ID == 0 || DOC.REC_ID > 99) return form.refuse();
  const Byte started = form.startCopy<Doctor>().REC_ID;
  if (DoctorTies ties; renumbersNamedDoctor(started, DOC.REC_ID, ties)) {
    DOC.REC_ID = started;
    form.show(&Doctor::REC_ID);
    tellTies(ties, "Number kept");
    return form.refuse();
  }
  if (!form.uniqueKey(DOC_REC_KEY)) return Form::Check::Stop;
  typedNumber = DOC.REC_ID;
  return Form::Check::Next;
}

}  // namespace

void DOC_UPD() {
  Window window(kAt, 20, Screen::kCols);
  drawForm();
  typedNumber = 0;
  using F = FormField;
  Form form({
      .file = &DOCTOR_DAT,
      .addText = "Doctor will be Added",
      .changeText = "Doctor will be Changed",
      .titleRow = kAt.row(2),
      .titleCol = kAt.col(26),
      .titleAttr = kTitle,
      .fields =
          {
              F::entry(kAt.row(4), kAt.col(30), Picture::number(2).zeroFill(), &Doctor::REC_ID, kEntry)
                  .check([](Form& form, Key) { return doctorNumber(form); })
                  .recheckAtSave(),
              F::entry(kAt.row(5), kAt.col(30), Picture::text(12), &Doctor::FIRST, kEntry),
              F::entry(kAt.row(6), kAt.col(30), Picture::text(16), &Doctor::LAST, kEntry).check([](Form& form, Key) {
                return DOC.LAST.blank() ? form.refuse() : Form::Check::Next;
              }),
              F::entry(kAt.row(7), kAt.col(30), Picture::text(12), &Doctor::LICENCE, kEntry),
              F::entry(kAt.row(8), kAt.col(30), Picture::text(12), &Doctor::DDA_NO, kEntry),
              F::entry(kAt.row(10), kAt.col(30), Picture::text(26), &Doctor::ADDRESS, kEntry),
              F::entry(kAt.row(11), kAt.col(30), Picture::text(16), &Doctor::CITY, kEntry),
              F::entry(kAt.row(12), kAt.col(30), Picture::text(2), &Doctor::STATE, kEntry, {.upper = true}),
              F::entry(kAt.row(12), kAt.col(46), Picture::number(5).zeroFill(), &Doctor::ZIP, kEntry),
              F::entry(kAt.row(12), kAt.col(52), Picture::number(4).zeroFill(), &Doctor::ZIP4, kEntry),
              F::entry(kAt.row(13), kAt.col(30), Picture::pattern("(###) ###-####"), &Doctor::PHONE, kEntry),
              F::entry(kAt.row(15), kAt.col(30), Picture::text(14), &Doctor::BLUE_CROSS, kEntry),
              F::entry(kAt.row(16), kAt.col(30), Picture::text(14), &Doctor::MEDICARE, kEntry),
              F::entry(kAt.row(17), kAt.col(30), Picture::text(14), &Doctor::INSURANCE, kEntry),
          },
      .pause = {24, 28, "- Press Enter to continue -", attrs::Message.blinking()},
      .confirm = Form::Prompt{24, 54, "", attrs::Message},
      .start =
          [](Form& form) {
            if (requestCode != kRequestAdd || DOC.REC_ID != 0) return;
            DOC.REC_ID = firstFreeNumber();
            form.show(&Doctor::REC_ID);
          },
      // Checked again while the doctor is held: a delete, or a change of the
      // number, is refused when something names the doctor by now (another
      // station may have posted to it since the form opened).
      .mayWrite =
          [](Form&) {
            if (requestCode == kRequestDelete) return tiesOf(DOC.REC_ID).any() ? Form::Write::Refuse : Form::Write::Go;
            DoctorTies ties;
            return renumbersNamedDoctor(DOC.REC_ID, typedNumber, ties) ? Form::Write::Refuse : Form::Write::Go;
          },
      .refused =
          [](Form&) {
            if (requestCode == kRequestDelete) tellTies(tiesOf(DOC.REC_ID), "Not deleted");
            else tellTies(tiesOf(DOC.REC_ID), "Number kept");
          },
  });
  form.run();
}

}  // namespace kvt::doc
