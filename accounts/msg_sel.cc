// MSG_SEL: the list of invoice messages the receipt picks the message to print
// from. Sets chosenMessage to the code picked with Enter or F2 (the message
// stays in the record buffer), and selectionCancelled to 1 when the user leaves
// with F10 or Esc. An empty file is told on row 24 and counts as no choice.
#include <string>

#include "accounts/accounts.h"
#include "runtime/screen/window.h"
#include "shared/browse.h"
#include "shared/look.h"
#include "shared/program.h"

namespace kvt::acc {
namespace {

const Attr kBox{Color::LightGrey, Color::Red};
const Attr kList{Color::Black, Color::Brown};

constexpr Place kAt{9, 1};
// The list's area on the screen.
constexpr ListArea kArea{kAt.row(2), kAt.col(22), 8, 1, 41};

// One list line: the code at column 22, the description at 31.
void showMessage(int screenRow) {
  screen().text(screenRow, kAt.col(22), MSG.MSG.str() + " " + MSG.DESCRIPTION.str(), kList);
}

void drawList() {
  screen().box(kAt.row(1), kAt.col(20), kAt.row(10), kAt.col(64), BoxStyle::Single, kBox);
  // The list area and a column either side of it.
  screen().fill(kArea.top, kArea.left - 1, kArea.height(), kArea.width + 2, glyph::Blank, kList);
  screen().shadow(kAt.row(1), kAt.col(20), kAt.row(10), kAt.col(64), glyph::LightShade, look::Shadow);
  screen().fill(kAt.row(16), kAt.col(1), 1, Screen::kCols, glyph::Blank, attrs::Message);
  screen().text(kAt.row(16), kAt.col(10), "Select the desired  MESSAGE  and press", attrs::Message);
  screen().text(kAt.row(16), kAt.col(49), " Enter ", attrs::KeyName);
  screen().text(kAt.row(16), kAt.col(57), "to Continue", attrs::Message);
  screen().text(kAt.row(16), kAt.col(69), "...", attrs::Message.blinking());
}

}  // namespace

void MSG_SEL() {
  selectionCancelled = 0;
  if (INV_MSG_DAT.records(1) <= 0) {
    look::notice({{11, "NO INVOICE MESSAGE IN FILE  -  Press any key to Continue"}, {68, "...", false, true}});
    return;
  }
  // The list's own request code stays the list's: the caller gets its answer
  // through chosenMessage and selectionCancelled.
  const Short request = requestCode;
  requestCode = kRequestDone;
  Window window(kAt, 17, Screen::kCols);
  screen().hideCursor();
  drawList();
  Browse browse({
      .file = &INV_MSG_DAT,
      .key = MSG_MSG_KEY,
      .list = kArea,
      .showLine = showMessage,
      .insert = false,
      .remove = false,
      .enter = Browse::EnterMode::Pick,
      .leave =
          [](Browse&) {
            selectionCancelled = 1;
            return Browse::Exit::Leave;
          },
      // Emptied by another station meanwhile: nothing left to choose.
      .whenEmpty = [](Browse&) { return Browse::Exit::Leave; },
      // Every Esc reaches the hidden first field, which leaves the list.
      .beforeKey =
          [](Browse&, Key k) {
            if (k != Key::Esc) return Browse::Exit::Stay;
            selectionCancelled = 1;
            return Browse::Exit::Leave;
          },
      .mayAct =
          [](Browse&, Key) {
            chosenMessage = MSG.MSG;
            return Browse::Act::Go;
          },
  });
  browse.run();
  requestCode = request;
}

}  // namespace kvt::acc
