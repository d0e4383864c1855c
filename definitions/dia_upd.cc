// DIA_UPD: the diagnosis form. Adds, changes and deletes one diagnosis: name,
// code and description. The code may be blank, but no two diagnoses share a
// code, nor a name with its code.
#include "definitions/def_look.h"
#include "definitions/definitions.h"
#include "runtime/screen/window.h"
#include "shared/form.h"
#include "shared/program.h"

namespace kvt::def {
namespace {

const Attr kBase{Color::LightGrey, Color::Black};
const Attr kBright{Color::White, Color::Black};

// Window row 16, the message row, lands on screen row 24 (9 + 16 - 1).
constexpr Place kAt{9, 2};

void drawForm() {
  Screen& s = screen();
  // Clears the same 10 rows and 58 columns (11 to 68) that formBox then frames, so it must come
  // first.
  s.fill(kAt.row(1), kAt.col(11), 10, 58, glyph::Blank, kBase);
  formBox(kAt, 1, 11, 10, 68, kBase);
  s.fill(kAt.row(1), kAt.col(12), 1, 7, glyph::SH, kBright);
  s.fill(kAt.row(1), kAt.col(61), 1, 7, glyph::SH, kBright);
  s.text(kAt.row(4), kAt.col(14), "Diagnosis  :", kFormLabel);
  s.text(kAt.row(5), kAt.col(14), "Code       :", kFormLabel);
  s.text(kAt.row(7), kAt.col(13), " Description:", kFormLabel);
  blankRow(kAt.row(16), attrs::Message);
}

}  // namespace

void DIA_UPD() {
  Window window(kAt, 16, 78);
  drawForm();
  using F = FormField;
  Form form({
      .file = &DIAGNOS_DAT,
      .addText = "Diagnosis will be Added",
      .changeText = "Diagnosis will be Changed",
      .titleRow = kAt.row(2),
      .titleCol = kAt.col(25),
      .titleAttr = kFormTitle,
      .fields =
          {
              F::entry(kAt.row(4), kAt.col(27), Picture::text(20), &Diagnosis::DIAGNOSIS, kFormEntry),
              F::entry(kAt.row(5), kAt.col(27), Picture::text(7), &Diagnosis::CODE, kFormEntry)
                  .check([](Form& form, Key) {
                    // Checked on the code field because the first key pairs the name with the
                    // code, and both are entered by now. Two diagnoses may share a name if their
                    // codes differ. A clash on the first key stops the check before the second is
                    // tried.
                    if (!form.uniqueKey(DIA_DIA_KEY) || !form.uniqueKey(DIA_CODE_KEY)) return Form::Check::Stop;
                    return Form::Check::Next;
                  }),
              F::text(kAt.row(7), kAt.col(27), 2, 40, &Diagnosis::DESCRIPTION, kFormEntry),
          },
      .pause = {kAt.row(16), kAt.col(29), "Press Enter to continue", attrs::Message.blinking()},
      .confirm = Form::Prompt{kAt.row(16), kAt.col(29), "", attrs::Message},
  });
  form.run();
}

}  // namespace kvt::def
