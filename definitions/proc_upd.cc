// PROC_UPD: the procedure form. Adds, changes and deletes one procedure: short
// name, code (required, unique, and unique with the short name), description,
// type of service (a choice of eight, two to a row; the digit is stored) and the
// charge in whole dollars.
#include "definitions/def_look.h"
#include "definitions/definitions.h"
#include "runtime/screen/window.h"
#include "shared/form.h"
#include "shared/program.h"

namespace kvt::def {
namespace {

const Attr kBase{Color::Yellow, Color::Black};
const Attr kBox{Color::LightGrey, Color::Black};
const Attr kEntry{Color::White, Color::Black};

constexpr Place kAt{5, 2};

// The type-of-service items in choice order, two a row; "1245689" and "0" are
// the digits they store (3 and 7 have no entry).
std::vector<MenuItem> typesOfService() {
  const char* texts[] = {"1-Surgery      ", "2-Assistance at Surgery      ",
                         "4-Anesthesia   ", "5-Diagnostic X-Ray           ",
                         "6-Medical Care ", "8-Pathology                  ",
                         "9-Consultation ", "0-Medical Diagnostic Testing "};
  std::vector<MenuItem> items;
  items.reserve(8);
  for (int i = 0; i < 8; ++i)
    items.push_back({kAt.row(9 + i / 2), kAt.col(i % 2 == 0 ? 25 : 42), texts[i], texts[i][0], ""});
  return items;
}

void drawForm() {
  formBox(kAt, 1, 6, 16, 72, kBox);
  Screen& s = screen();
  s.fill(kAt.row(2), kAt.col(7), 14, 65, glyph::Blank, kBase);
  const struct {
    int r;
    const char* label;
  } labels[] = {{4, "Procedure  "}, {5, "Code       "}, {6, "Description"}};
  for (const auto& l : labels) {
    s.text(kAt.row(l.r), kAt.col(8), l.label, kFormLabel);
    s.text(kAt.row(l.r), kAt.col(20), ":", kFormLabel);
  }
  s.text(kAt.row(8), kAt.col(8), "Type of ", kFormLabel);
  s.text(kAt.row(9), kAt.col(8), "Service", kFormLabel);
  s.text(kAt.row(9), kAt.col(16), "Code:", kFormLabel);
  s.paint(kAt.row(9), kAt.col(24), 4, 47, kFormLabel);
  s.text(kAt.row(14), kAt.col(32), "Charge: ", kFormLabel);
  blankRow(kAt.row(20), kBase);
}

}  // namespace

void PROC_UPD() {
  Window window(kAt, 20, 78);
  drawForm();
  using F = FormField;
  Form form({
      .file = &PROCED_DAT,
      .addText = "Procedure will be Added",
      .changeText = "Procedure will be Changed",
      .titleRow = kAt.row(2),
      .titleCol = kAt.col(26),
      .titleAttr = kFormTitle,
      .fields =
          {
              F::entry(kAt.row(4), kAt.col(22), Picture::text(10), &Procedure::SHORT, kEntry),
              F::entry(kAt.row(5), kAt.col(22), Picture::text(7), &Procedure::PROC, kEntry).check([](Form& form, Key) {
                if (PRO.PROC.blank()) return form.refuse();
                if (!form.uniqueKey(PRO_PROC_KEY) || !form.uniqueKey(PRO_NAME_KEY)) return Form::Check::Stop;
                return Form::Check::Next;
              }),
              F::text(kAt.row(6), kAt.col(22), 2, 40, &Procedure::DESCRIPTION, kEntry),
              F::choice(typesOfService(), "12456890", &Procedure::TYPE, kFormLabel, attrs::Highlight).columns(2),
              F::entry(kAt.row(14), kAt.col(40), Picture::number(5).currency().commas(), &Procedure::MED_CHRG, kEntry),
          },
      .pause = {kAt.row(20), kAt.col(29), "Press Enter to continue", attrs::Message.blinking()},
      .confirm = Form::Prompt{kAt.row(20), kAt.col(29), "", attrs::Message},
  });
  form.run();
}

}  // namespace kvt::def
