// DEF_UPD: the form of one general definition: its code (required, unique
// within its type) and description. Every record it writes carries the type of
// the list it was opened from (SELECTED_TYPE).
#include "definitions/def_look.h"
#include "definitions/definitions.h"
#include "runtime/screen/window.h"
#include "shared/form.h"
#include "shared/program.h"

namespace kvt::def {
namespace {

const Attr kBase{Color::LightGrey, Color::Black};
const Attr kBright{Color::White, Color::Black};

constexpr Place kAt{11, 2};

void drawForm() {
  Screen& s = screen();
  s.fill(kAt.row(1), kAt.col(16), 8, 48, glyph::Blank, kBase);
  formBox(kAt, 1, 16, 8, 63, kBase);
  s.paint(kAt.row(8), kAt.col(16), 1, 48, kBright);
  s.text(kAt.row(4), kAt.col(19), "Code       :", kFormLabel);
  s.text(kAt.row(6), kAt.col(19), "Description:", kFormLabel);
  blankRow(kAt.row(14), attrs::Message);
}

}  // namespace

void DEF_UPD() {
  Window window(kAt, 14, 78);
  drawForm();
  using F = FormField;
  Form form({
      .file = &DEFINES_DAT,
      .addText = "Definition will be Added",
      .changeText = "Definition will be Changed",
      .titleRow = kAt.row(2),
      .titleCol = kAt.col(25),
      .titleAttr = kFormTitle,
      .fields =
          {
              F::entry(kAt.row(4), kAt.col(32), Picture::text(8), &Definition::CODE, kFormEntry)
                  .check([](Form& form, Key) {
                    DEF.TYPE = SELECTED_TYPE;
                    if (DEF.CODE.blank()) return form.refuse();
                    if (!form.uniqueKey(DEF_CODE_KEY)) return Form::Check::Stop;
                    return Form::Check::Next;
                  })
                  .recheckAtSave(),
              F::entry(kAt.row(6), kAt.col(32), Picture::text(30), &Definition::DESCRIPTION, kFormEntry),
          },
      .pause = {kAt.row(14), kAt.col(29), "Press Enter to continue", attrs::Message.blinking()},
      .confirm = Form::Prompt{kAt.row(14), kAt.col(29), "", attrs::Message},
      // The list's type, whatever the buffer held before.
      .start = [](Form&) { DEF.TYPE = SELECTED_TYPE; },
  });
  form.run();
}

}  // namespace kvt::def
