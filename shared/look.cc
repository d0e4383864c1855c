// The suite's look.
#include "shared/look.h"

#include "runtime/screen/console.h"
#include "runtime/screen/window.h"

namespace kvt::look {

void band(int row, std::string_view title, int col) {
  Screen& s = screen();
  s.fill(row, 1, 1, Screen::kCols, glyph::MediumShade, BandShade);
  s.text(row, col, title, Band);
}

void triangleBand(int row, int left, int right, std::string_view title, int col) {
  Screen& s = screen();
  const Attr text{Color::White, Color::Black};
  const Attr shade{Color::LightGrey, Color::Black};
  s.paint(row, 1, 1, Screen::kCols, text);
  // With left and right both 3, blocks fill columns 1 to 3 and 78 to 80, and the triangles stand
  // at 4 and 77.
  s.fill(row, 1, 1, left, glyph::LightShade, shade);
  s.put(row, left + 1, glyph::TriangleRight, shade);
  s.put(row, Screen::kCols - right, glyph::TriangleLeft, shade);
  s.fill(row, Screen::kCols - right + 1, 1, right, glyph::LightShade, shade);
  s.text(row, col, title, text);
}

void labels(std::initializer_list<Label> texts, Attr a) {
  for (const Label& l : texts) screen().text(l.row, l.col, l.text, a);
}

void legend(int row, std::initializer_list<Piece> pieces, Attr label) {
  for (const Piece& p : pieces) screen().text(row, p.col, p.text, p.key ? attrs::KeyName : label);
}

void notice(std::initializer_list<Piece> pieces) {
  // The window lives until the function returns, so the text stays up through the beep and the
  // wait.
  Window line(24, 1, 1, Screen::kCols, attrs::Message);
  for (const Piece& p : pieces) {
    const Attr a = p.bright ? Attr{Color::White, Color::Black} : attrs::Message;
    screen().text(24, p.col, p.text, p.blink ? a.blinking() : a);
  }
  console::beep();
  console::waitKey();
}

std::string fitted(std::string_view text, int width) {
  // A negative width becomes 0 first; converted directly to the unsigned type it would be huge and
  // every text would seem to fit.
  const std::size_t room = std::size_t(width < 0 ? 0 : width);
  if (text.size() <= room) return std::string(text);
  static constexpr std::string_view kCut = "...";
  std::string_view instruction;
  // The last dash counts, so a detail containing " - " itself is not mistaken for the instruction.
  if (std::size_t dash = text.rfind(" - "); dash != std::string_view::npos) {
    std::string_view after = text.substr(dash + 3);
    while (!after.empty() && after.front() == ' ') after.remove_prefix(1);
    while (dash > 0 && text[dash - 1] == ' ') --dash;  // the blanks before the dash go with it
    if (after.starts_with("Press")) instruction = text.substr(dash);
  }
  // Without room for at least one character of detail, the text is cut plainly at the width, with
  // no dots and possibly through the instruction.
  if (instruction.size() + kCut.size() >= room) return std::string(text.substr(0, room));
  // At width 40, "Cannot start KVT_ACC: no such file - Press any key" has a 16-character
  // instruction, so 40 - 16 - 3 leaves 21 for the detail: "Cannot start KVT_ACC:... - Press any
  // key". Blanks trimmed from the cut end make the result shorter than the width.
  std::string_view detail = text.substr(0, room - instruction.size() - kCut.size());
  while (!detail.empty() && detail.back() == ' ') detail.remove_suffix(1);
  return std::string(detail) + std::string(kCut) + std::string(instruction);
}

void notice(std::string_view centred, bool blink) {
  Window line(24, 1, 1, Screen::kCols, attrs::Message);
  screen().center(24, 1, Screen::kCols, fitted(centred), blink ? attrs::Message.blinking() : attrs::Message);
  console::beep();
  console::waitKey();
}

}  // namespace kvt::look
