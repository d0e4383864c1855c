// MED_UPD: the medication form. Adds, changes and deletes one medication: its
// name, its number (proposed as the number of medications plus one; unique, and
// unique with the name), its dosage and four contraindications typed as
// diagnosis names. Each contraindication field saves the record when it is
// left: a name that is no diagnosis is picked from DIA_SEL, an empty name stores
// "0" and goes to the pause, skipping the slots after it (they keep what they
// held). A write that fails is told on the message line; what was typed stays,
// so the user can save again or leave with F10 (what was saved before stays).
#include <array>

#include "definitions/contra_names.h"
#include "definitions/def_look.h"
#include "definitions/definitions.h"
#include "runtime/screen/window.h"
#include "shared/form.h"
#include "shared/program.h"

namespace kvt::def {
namespace {

const Attr kBox{Color::LightGrey, Color::Black};

constexpr Place kAt{9, 2};

// The names shown for the four slots while the form runs.
std::array<Str<20>, 4> names;

Str<7> Medication::*const kSlots[] = {&Medication::CONTRA1, &Medication::CONTRA2, &Medication::CONTRA3,
                                      &Medication::CONTRA4};

void drawForm() {
  Screen& s = screen();
  s.fill(kAt.row(1), kAt.col(11), 14, 58, glyph::Blank, kBox);
  formBox(kAt, 1, 11, 14, 68, kBox);
  s.text(kAt.row(4), kAt.col(14), "Medication:", kFormLabel);
  s.text(kAt.row(4), kAt.col(54), "  Code:", kFormLabel);
  s.text(kAt.row(6), kAt.col(14), "Dosage    :", kFormLabel);
  s.text(kAt.row(8), kAt.col(34), std::string(20, '_'), kFormLabel);
  s.text(kAt.row(9), kAt.col(14), "Contraindications:", kFormLabel);
  blankRow(kAt.row(16), attrs::Message);
}

// Leaving the field of slot n: the name becomes the slot's code and the record
// is saved (rule 8 of the form engine).
Form::Check contraindication(Form& form, int n) {
  Str<7>& slot = MED.*kSlots[n];
  Str<20>& name = names[std::size_t(n)];
  if (name.blank()) {
    slot = "0";
    // A save that failed is told; leaving the field again saves again.
    if (!form.saveNow()) return form.stayOnField();
    form.selectField(form.pauseField());
    return Form::Check::Stop;
  }
  DIAGNOS_DAT.clear();
  DIA.DIAGNOSIS = name;
  DIA.CODE = slot;
  if (!DIAGNOS_DAT.get(DIA_DIA_KEY)) {
    // Not a diagnosis with this slot's code: picked from the list, which opens
    // at the nearest name.
    DIAGNOS_DAT.clear();
    DIA.DIAGNOSIS = name;
    DIA.CODE = slot;
    if (!Form::lookup(DIA_SEL)) return form.stayOnField();
    name = DIA.DIAGNOSIS;
    form.show(&name);
  }
  slot = DIA.CODE;
  if (!form.saveNow()) return form.stayOnField();
  return Form::Check::Next;
}

}  // namespace

void MED_UPD() {
  // Only the box and the message row are drawn: the list stays visible around them.
  Window window(kAt, 16, 78);
  drawForm();
  using F = FormField;
  std::vector<FormField> fields = {
      F::entry(kAt.row(4), kAt.col(26), Picture::text(20), &Medication::MEDICATION, kFormEntry)
          .check([](Form& form, Key) {
            if (MED.CODE.raw() == 0) {
              MED.CODE = Decimal<5, 0>::fromRaw(MEDICAT_DAT.records() + 1);
              form.show(&Medication::CODE);
            }
            return Form::Check::Next;
          }),
      F::entry(kAt.row(4), kAt.col(62), Picture::number(4), &Medication::CODE, kFormEntry).check([](Form& form, Key) {
        if (!form.uniqueKey(MED_MED_KEY) || !form.uniqueKey(MED_CODE_KEY)) return Form::Check::Stop;
        return Form::Check::Next;
      }),
      F::text(kAt.row(6), kAt.col(26), 2, 40, &Medication::DOSAGE, kFormEntry),
  };
  for (int n = 0; n < 4; ++n)
    fields.push_back(F::variable(kAt.row(9 + n), kAt.col(34), Picture::text(20), &names[std::size_t(n)], kFormEntry)
                         .check([n](Form& form, Key) { return contraindication(form, n); }));
  Form form({
      .file = &MEDICAT_DAT,
      .addText = "Medication will be Added",
      .changeText = "Medication will be Changed",
      .titleRow = kAt.row(2),
      .titleCol = kAt.col(25),
      .titleAttr = kFormTitle,
      .fields = std::move(fields),
      .pause = {kAt.row(16), kAt.col(29), "Press Enter to continue", attrs::Message.blinking()},
      .confirm = Form::Prompt{kAt.row(16), kAt.col(29), "", attrs::Message},
      .start =
          [](Form&) {
            const Medication m = MED;
            for (int n = 0; n < 4; ++n) names[std::size_t(n)] = contraName(m.*kSlots[n]);
            MED = m;
          },
      .onWriteFailure = Form::OnWriteFailure::Stay,
  });
  form.run();
}

}  // namespace kvt::def
