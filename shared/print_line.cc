// Printed lines composed by positions.
#include "shared/print_line.h"

#include <stdexcept>

namespace kvt {

PrintLine& PrintLine::at(int pos, std::string_view bytes) {
  if (pos <= size())
    throw std::logic_error("printed item at position " + std::to_string(pos) + " overlaps the line's first " +
                           std::to_string(size()) + " characters");
  // Positions count from 1: on a line of 12 bytes, at(15) adds 15 - 1 - 12 = 2 blanks, and at(13)
  // adds none.
  line_.append(std::size_t(pos - 1 - size()), ' ');
  line_.append(bytes);
  return *this;
}

PrintLine& PrintLine::add(std::string_view bytes) {
  line_.append(bytes);
  return *this;
}

PrintLine& PrintLine::blanks(int count) {
  if (count > 0) line_.append(std::size_t(count), ' ');
  return *this;
}

std::string centred(std::string_view text, int width) {
  // Also keeps the blank counts below from going negative.
  if (int(text.size()) >= width) return std::string(text.substr(0, std::size_t(width)));
  // Five letters in 68 columns get 63 / 2 = 31 blanks on the left and the remaining 32 on the
  // right.
  const int left = (width - int(text.size())) / 2;
  std::string out(std::size_t(left), ' ');
  out += text;
  out.append(std::size_t(width) - out.size(), ' ');
  return out;
}

}  // namespace kvt
