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

constexpr look::Place kAt{9, 1};
constexpr int row(int r) { return kAt.row(r); }
constexpr int col(int c) { return kAt.col(c); }

// One list line: the code at column 22, the description at 31.
void showMessage(int screenRow) {
  screen().text(screenRow, col(22), MSG.MSG.str() + " " + MSG.DESCRIPTION.str(), kList);
}

void drawList(const Window& w) {
  w.box(1, 20, 10, 64, BoxStyle::Single, kBox);
  w.fill(2, 21, 8, 43, glyph::Blank, kList);
  screen().shadow(row(1), col(20), row(10), col(64), glyph::LightShade, look::Shadow);
  w.fill(16, 1, 1, Screen::kCols, glyph::Blank, attrs::Message);
  w.text(16, 10, "Select the desired  MESSAGE  and press", attrs::Message);
  w.text(16, 49, " Enter ", attrs::KeyName);
  w.text(16, 57, "to Continue", attrs::Message);
  w.text(16, 69, "...", attrs::Message.blinking());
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
  Window window(kAt.top, kAt.left, 17, Screen::kCols);
  screen().hideCursor();
  drawList(window);
  Browse browse({
      .file = &INV_MSG_DAT,
      .key = MSG_MSG_KEY,
      .top = row(2),
      .left = col(22),
      .pageRows = 8,
      .width = 41,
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
