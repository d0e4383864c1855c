// SBIL_UPD: the form of one superbill line: its kind (a diagnosis or a
// procedure line), the code of that diagnosis or procedure and the text printed
// beside its box. A code that is on file neither as a diagnosis nor as a
// procedure (as the kind says) is picked from BDIA_TBL or BPRO_TBL; a blank text
// becomes the diagnosis's name or the procedure's short name. No two lines have
// the same kind, text and code.
#include "definitions/def_look.h"
#include "definitions/definitions.h"
#include "runtime/screen/window.h"
#include "shared/form.h"
#include "shared/program.h"

namespace kvt::def {
namespace {

const Attr kBase{Color::LightGrey, Color::Black};
const Attr kEntry{Color::White, Color::Black};

constexpr Place kAt{9, 1};

void drawForm() {
  Screen& s = screen();
  s.fill(kAt.row(1), kAt.col(23), 8, 36, glyph::Blank, kBase);
  formBox(kAt, 1, 23, 8, 58, kBase);
  s.text(kAt.row(4), kAt.col(26), "Type  :", kFormLabel);
  s.text(kAt.row(5), kAt.col(26), "Code  :", kFormLabel);
  s.text(kAt.row(6), kAt.col(26), "Descr.:", kFormLabel);
  blankRow(kAt.row(16), attrs::Message);
}

// The code of the line: on file as its kind says, or picked from the lookup.
bool codeOnFile(Form& form) {
  if (BIL.TYPE == "P") {
    PRO.PROC = BIL.CODE;
    if (PROCED_DAT.get(PRO_PROC_KEY)) return true;
    if (!Form::lookup(BPRO_TBL)) return false;
    BIL.CODE = PRO.PROC;
  } else {
    DIA.CODE = BIL.CODE;
    if (DIAGNOS_DAT.get(DIA_CODE_KEY)) return true;
    if (!Form::lookup(BDIA_TBL)) return false;
    BIL.CODE = DIA.CODE;
  }
  form.show(&SuperbillLine::CODE);
  return true;
}

// A blank text: the diagnosis's name or the procedure's short name.
void defaultDescription(Form& form) {
  if (!BIL.DESCR.blank()) return;
  if (BIL.TYPE == "P") {
    PROCED_DAT.clear();
    PRO.PROC = BIL.CODE;
    if (PROCED_DAT.get(PRO_PROC_KEY)) BIL.DESCR = PRO.SHORT.view();
  } else {
    DIAGNOS_DAT.clear();
    DIA.CODE = BIL.CODE;
    if (DIAGNOS_DAT.get(DIA_CODE_KEY)) BIL.DESCR = DIA.DIAGNOSIS.view();
  }
  form.show(&SuperbillLine::DESCR);
}

}  // namespace

void SBIL_UPD() {
  Window window(kAt, 16, Screen::kCols);
  drawForm();
  using F = FormField;
  Form form({
      .file = &SBILL_DAT,
      .addText = "Record will be Added",
      .changeText = "Record will be Changed",
      .titleRow = kAt.row(2),
      .titleCol = kAt.col(26),
      .titleAttr = kFormTitle,
      .fields =
          {
              F::choice({{kAt.row(4), kAt.col(37), "Diagnosis", 'D', ""},
                         {kAt.row(4), kAt.col(48), "Procedure", 'P', ""}},
                        "DP", &SuperbillLine::TYPE, kFormLabel, attrs::Highlight)
                  // A new line shows no kind chosen: it must be picked.
                  .check([](Form& form, Key) { return BIL.TYPE.blank() ? form.refuse() : Form::Check::Next; }),
              F::entry(kAt.row(5), kAt.col(34), Picture::text(7), &SuperbillLine::CODE, kEntry)
                  .check([](Form& form, Key) {
                    if (!codeOnFile(form)) return form.stayOnField();
                    if (!form.uniqueKey(BIL_SUPER_KEY)) return Form::Check::Stop;
                    defaultDescription(form);
                    return Form::Check::Next;
                  }),
              F::entry(kAt.row(6), kAt.col(34), Picture::text(20), &SuperbillLine::DESCR, kEntry),
          },
      .pause = {kAt.row(7), kAt.col(39), "", kBase},
      .confirm = Form::Prompt{kAt.row(7), kAt.col(39), "", kBase},
      // The store refuses the line as a duplicate when it is written (its text
      // was filled in after the code's check, or another station wrote the same
      // line meanwhile): its error text is the message, the cursor goes to the type.
      .duplicate =
          [](Form& form) {
            messageLine = errorName(kDuplicateKey);
            form.select(&SuperbillLine::TYPE);
            return Form::Handled::Done;
          },
  });
  form.run();
}

}  // namespace kvt::def
