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

constexpr look::Place kAt{7, 1};
constexpr int row(int r) { return kAt.row(r); }
constexpr int col(int c) { return kAt.col(c); }

constexpr int kTextRows = 5, kTextCols = 72;

void drawForm(const Window& w) {
  w.box(1, 3, 12, 78, BoxStyle::Single, kWindow);
  w.text(4, 5, "Message    :", kLabel);
  w.text(5, 5, "Description:", kLabel);
  w.text(6, 5, std::string(kTextCols, '_'), kWindow);
}

}  // namespace

void MSG_UPD() {
  Window window(kAt.top, kAt.left, 18, Screen::kCols, kWindow);
  drawForm(window);
  using F = FormField;
  Form form({
      .file = &INV_MSG_DAT,
      .addText = "Message will be Added",
      .changeText = "Message will be Changed",
      .titleRow = row(2),
      .titleCol = col(26),
      .titleAttr = kTitle,
      .fields =
          {
              // A blank code is a code like any other; only another message's code is refused.
              F::entry(row(4), col(18), Picture::text(8), &InvoiceMsg::MSG, kEntry).check([](Form& form, Key) {
                return form.uniqueKey(MSG_MSG_KEY) ? Form::Check::Next : Form::Check::Stop;
              }),
              F::entry(row(5), col(18), Picture::text(32), &InvoiceMsg::DESCRIPTION, kEntry),
              F::text(row(7), col(5), kTextRows, kTextCols, &InvoiceMsg::MESSAGE, kEntry),
          },
      .pause = {row(18), col(28), "Press Enter to Continue ...", attrs::Message.blinking()},
      .confirm = Form::Prompt{row(18), col(55), "", attrs::Message},
  });
  form.run();
}

}  // namespace kvt::acc
