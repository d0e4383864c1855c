// Drawing the pages of a printout (escp.h) as a PDF document or as PNG images,
// with cairo and a monospaced font from fontconfig (DejaVu Sans Mono; another
// monospaced font when it is missing).
//
// How a page looks:
//  1. The page is the document's paper (US Letter, A4, a #10 envelope or a
//     label), white; the printable area sits on it as escp.h rules 1, 3 and 4 of
//     the page say.
//  2. A character is the code-page-437 glyph of its byte (box lines, shades and
//     blocks included), scaled to its width: the font's advance is stretched or
//     narrowed to 1/10, 1/12, 1/15, 1/17.14 or 1/20 inch (twice that in double
//     width), while its height stays that of a 1/6-inch line, as on a dot-matrix
//     printer whose print head is the same at every pitch.
//  3. Bold uses the font's bold face; italics slant the glyph; double height
//     draws the glyph twice as tall, its top at the top of the line (it covers
//     the next line too); super- and subscript draw it at two thirds of its size
//     at the top or the bottom of the line; underline rules the character's
//     whole width. The colours are the ribbon's: black, magenta, cyan, violet,
//     yellow, red and green (colourOf).
//  4. In a PDF every character is text with its Unicode code point, so the text
//     can be searched, copied and extracted (pdftotext) at its place.
//
// Failures (no font, a cairo error) throw render::Error; nothing is half written
// by these functions, since they return the whole file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "runtime/print/escp.h"

namespace kvt::render {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole document as one PDF file, one page per page.
// REQUIRES: doc.pages is not empty (a finished Document never is).
std::string pdf(const escp::Document& doc);

// One page as a PNG image at `dpi` pixels per inch, the whole sheet.
// REQUIRES: page < doc.pages.size(), 10 <= dpi <= 600.
std::string png(const escp::Document& doc, std::size_t page, double dpi = 100);

struct Rgb {
  std::uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};
// The ink of a ribbon colour.
Rgb colourOf(escp::Colour c);

// The family of the font the pages are drawn with. Throws Error when there is none.
std::string fontFamily();

}  // namespace kvt::render
