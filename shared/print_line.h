// Printed lines composed by positions, the way the printout layouts give them:
// every item of a line stands at a character position (from 1) of the line as
// it is composed, where a printer control string counts as the five bytes it
// always sends, and the positions no item names hold blanks.
//
//   PrintLine().at(8, code.BOLDON.view()).add(centred(logo, 68)).add(code.BOLDOFF.view()).str()
//
// Items come in the order of their positions: an at() behind what the line
// already holds is a fault of the layout and throws std::logic_error, so a
// printout is never composed with one item written over another.
#pragma once

#include <string>
#include <string_view>

namespace kvt {

class PrintLine {
 public:
  // Blanks up to position pos - 1, then the bytes. REQUIRES: pos > size().
  PrintLine& at(int pos, std::string_view bytes);
  // The bytes right after what the line holds.
  PrintLine& add(std::string_view bytes);
  PrintLine& blanks(int count);

  int size() const { return static_cast<int>(line_.size()); }
  const std::string& str() const { return line_; }
  operator std::string() const { return line_; }  // NOLINT: a composed line is a report line

 private:
  std::string line_;
};

// The text centred in width columns (the odd blank on the right); a longer
// text is cut to width.
std::string centred(std::string_view text, int width);

}  // namespace kvt
