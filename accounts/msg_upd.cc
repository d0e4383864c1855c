// MSG_UPD: the invoice message form. Adds, changes and deletes one message: its
// code, its description and its text of five lines of 72 characters (the
// memo, edited as one text block and compared with the record at save time).
#include <string>

#include "accounts/accounts.h"
#include "runtime/screen/window.h"
#include "shared/form.h"
#include "shared/look.h"
#include "shared/program.h"

namespace kvt::acc {
namespace {

const Attr kWindow{Color::LightGrey, Color::Black};
const Attr kLabel{Color::Cyan, Color::Black};
const Attr kTitle{Color::Yellow, Color::Black};
const Attr kEntry{Color::White, Color::Blue};

constexpr Place kAt{7, 1};

constexpr int kTextRows = 5, kTextCols = 72;

void drawForm() {
  screen().box(kAt.row(1), kAt.col(3), kAt.row(12), kAt.col(78), BoxStyle::Single, kWindow);
  screen().text(kAt.row(4), kAt.col(5), "Message    :", kLabel);
  screen().text(kAt.row(5), kAt.col(5), "Description:", kLabel);
  screen().text(kAt.row(6), kAt.col(5), std::string(kTextCols, '_'), kWindow);
}

}  // namespace

void MSG_UPD() {
  Window window(kAt, 18, Screen::kCols, kWindow);
  drawForm();
  using F = FormField;
  Form form({
      .file = &INV_MSG_DAT,
      .addText = "Message will be Added",
      .changeText = "Message will be Changed",
      .titleRow = kAt.row(2),
      .titleCol = kAt.col(26),
      .titleAttr = kTitle,
      .fields =
          {
              // A blank code is a code like any other; only another message's code is refused.
              F::entry(kAt.row(4), kAt.col(18), Picture::text(8), &InvoiceMsg::MSG, kEntry).check([](Form& form, Key) {
                return form.uniqueKey(MSG_MSG_KEY) ? Form::Check::Next : Form::Check::Stop;
              }),
              F::entry(kAt.row(5), kAt.col(18), Picture::text(32), &InvoiceMsg::DESCRIPTION, kEntry),
              F::text(kAt.row(7), kAt.col(5), kTextRows, kTextCols, &InvoiceMsg::MESSAGE, kEntry),
          },
      .pause = {kAt.row(18), kAt.col(28), "Press Enter to Continue ...", attrs::Message.blinking()},
      .confirm = Form::Prompt{kAt.row(18), kAt.col(55), "", attrs::Message},
  });
  form.run();
}

}  // namespace kvt::acc
