// Pages drawn: a PNG read back and sampled at a few pixels (the ink of each
// ribbon colour inside a full block, more ink for bold, where double height,
// superscript and subscript put a glyph), the sheet sizes, and the PDF's pages.
// Samples sit well inside a glyph or well outside it, so that a new version of
// the font moves nothing that is tested.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/print/escp.h"
#include "runtime/print/page_render.h"

namespace kvt::render {
namespace {

using escp::Colour;
using escp::kUnitsPerInch;

// Printer bytes go through escp::interpret, png() draws page 0 at this resolution, and cairo
// decodes the result into an Image whose pixels the tests sample. px() and py() map units of the
// printable area to those pixels. Colour is compared exactly with colourOf(), while shape is
// judged by a darkness threshold. Tests that sample assert ok() first, because at() checks neither
// the surface's status nor its bounds. The PDF test decodes nothing and searches the bytes that
// pdf() returns.
constexpr double kDpi = 100;

// A PNG decoded for sampling.
class Image {
 public:
  explicit Image(const std::string& png) : png_(png) {
    // Cairo calls read() with this pointer before the call returns, so png_ and offset_ must be
    // initialised by now. Assigning surface_ in the body guarantees that.
    surface_ = cairo_image_surface_create_from_png_stream(&Image::read, this);
  }
  // Cairo returns a surface object even when decoding fails, so there is one to release in either
  // case.
  ~Image() { cairo_surface_destroy(surface_); }
  // A copied pointer would take no reference of its own, and both destructors would release the
  // same one.
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  bool ok() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
  int width() const { return cairo_image_surface_get_width(surface_); }
  int height() const { return cairo_image_surface_get_height(surface_); }
  Rgb at(int x, int y) const {
    // Rows are stride bytes apart, which may be more than 4 * width.
    const unsigned char* row = cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    std::uint32_t px;
    // Cairo stores a pixel as one native-endian 32-bit word with red in bits 16 to 23, so shifting
    // the word works on either byte order. Copying it out avoids an unaligned or aliased read.
    std::memcpy(&px, row + 4 * x, 4);
    return {std::uint8_t(px >> 16), std::uint8_t(px >> 8), std::uint8_t(px)};
  }
  bool inked(int x, int y) const {
    const Rgb c = at(x, y);
    // The threshold is an average of 200 a channel: white sums to 765 and is paper, while pure
    // yellow sums to 510 and still counts as ink.
    return c.r + c.g + c.b < 3 * 200;
  }
  // Dark pixels in a rectangle.
  int ink(int x0, int y0, int x1, int y1) const {
    int n = 0;
    // The right and bottom edges are excluded, so neighbouring rectangles share no pixel.
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += inked(x, y);
    return n;
  }

 private:
  static cairo_status_t read(void* closure, unsigned char* data, unsigned int length) {
    auto* self = static_cast<Image*>(closure);
    // Cairo needs exactly length bytes, so a short remainder is an error. offset_ never passes the
    // size, so the unsigned subtraction can't wrap.
    if (self->png_.size() - self->offset_ < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, self->png_.data() + self->offset_, length);
    self->offset_ += length;
    return CAIRO_STATUS_SUCCESS;
  }
  std::string png_;
  std::size_t offset_ = 0;
  cairo_surface_t* surface_;
};

// Pixel coordinates of a point of the printable area (in units) on a Letter sheet.
int px(int units) { return int((escp::Paper::letter().left + units) * kDpi / kUnitsPerInch); }
int py(int units) { return int((escp::Paper::letter().top + units) * kDpi / kUnitsPerInch); }

// A character cell is 1/10 by 1/6 inch, about 10 by 16.7 pixels at kDpi.
constexpr int C10 = kUnitsPerInch / 10, L6 = kUnitsPerInch / 6;

TEST(PageRender, ColoursFillAFullBlockWithTheRibbonsInk) {
  const struct {
    const char* code;
    Colour colour;
  } cases[] = {{"\x1Br0", Colour::Black},  {"\x1Br1", Colour::Magenta}, {"\x1Br2", Colour::Cyan},
               {"\x1Br3", Colour::Violet}, {"\x1Br4", Colour::Yellow},  {"\x1Br5", Colour::Red},
               {"\x1Br6", Colour::Green}};
  std::string bytes;
  // Every case takes two columns, a block and a blank: case 3 has its block in column 6 and its
  // blank in column 7.
  for (const auto& c : cases) bytes += std::string(c.code) + "\xDB ";
  const Image img(png(escp::interpret(bytes), 0, kDpi));
  ASSERT_TRUE(img.ok());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Rgb want = colourOf(cases[i].colour), got = img.at(px(int(2 * i) * C10 + C10 / 2), py(L6 / 2));
    EXPECT_EQ(got, want) << "colour " << i << ": " << int(got.r) << "," << int(got.g) << "," << int(got.b);
    // The blank beside it stays paper.
    EXPECT_EQ(img.at(px(int(2 * i + 1) * C10 + C10 / 2), py(L6 / 2)), (Rgb{255, 255, 255}));
  }
  // The colours are told apart.
  for (std::size_t i = 0; i < std::size(cases); ++i)
    for (std::size_t j = i + 1; j < std::size(cases); ++j)
      EXPECT_FALSE(colourOf(cases[i].colour) == colourOf(cases[j].colour)) << i << " and " << j;
}

TEST(PageRender, BoldPutsMoreInkOnTheSameLetters) {
  // The literals are split because E and F are hex digits and would otherwise be read as part of
  // the \x1B escape.
  const Image img(png(escp::interpret("HHHHHHHH\r\n\x1B"
                                      "EHHHHHHHH\x1B"
                                      "F\r\nHHHHHHHH"),
                      0, kDpi));
  ASSERT_TRUE(img.ok());
  const int x0 = px(0), x1 = px(8 * C10);
  const int normal = img.ink(x0, py(0), x1, py(L6));
  const int bold = img.ink(x0, py(L6), x1, py(2 * L6));
  const int after = img.ink(x0, py(2 * L6), x1, py(3 * L6));
  EXPECT_GT(normal, 100);
  // Bold needs over a quarter more ink: with 400 normal pixels, 501 is the least that passes.
  EXPECT_GT(bold, normal * 5 / 4) << "normal " << normal << ", bold " << bold;
  // Equal counts show that ESC F ended bold completely.
  EXPECT_EQ(after, normal);
}

TEST(PageRender, HeightAndScriptPutTheGlyphAboveOrBelow) {
  // Full blocks on line 1, each in its own column: normal, double height,
  // superscript, subscript.
  const Image img(png(escp::interpret("\n\xDB \x1Bw1\xDB\x1Bw0 \x1BS0\xDB\x1BT \x1BS1\xDB\x1BT"), 0, kDpi));
  ASSERT_TRUE(img.ok());
  // The escape codes take no column, so the four blocks stand in columns 0, 2, 4 and 6.
  auto column = [](int n) { return px(n * C10 + C10 / 3); };
  const int top = py(L6 + L6 / 8), middle = py(L6 + L6 / 2), bottom = py(L6 + L6 * 7 / 8), below = py(2 * L6 + L6 / 2);
  EXPECT_TRUE(img.inked(column(0), top));
  EXPECT_TRUE(img.inked(column(0), bottom));
  EXPECT_FALSE(img.inked(column(0), below));
  EXPECT_TRUE(img.inked(column(2), middle));
  EXPECT_TRUE(img.inked(column(2), below)) << "double height reaches into the next line";
  EXPECT_TRUE(img.inked(column(4), top));
  EXPECT_FALSE(img.inked(column(4), bottom)) << "superscript stays in the upper part";
  EXPECT_FALSE(img.inked(column(6), top)) << "subscript stays in the lower part";
  EXPECT_TRUE(img.inked(column(6), bottom));
}

TEST(PageRender, EightyColumnsFitBetweenTheMarginsOfBothPapers) {
  const std::string line = "\xDB" + std::string(78, ' ') + "\xDB";
  for (const escp::Paper& paper : {escp::Paper::letter(), escp::Paper::a4()}) {
    SCOPED_TRACE(paper.name);
    const Image img(png(escp::interpret(line, paper), 0, kDpi));
    ASSERT_TRUE(img.ok());
    // Adding 0.5 rounds to the nearest pixel: Letter gives 850, and A4, about 8.27 inches wide,
    // gives 827.
    EXPECT_EQ(img.width(), int(paper.width * kDpi / kUnitsPerInch + 0.5));
    EXPECT_EQ(img.height(), int(paper.height * kDpi / kUnitsPerInch + 0.5));
    const int y = int((paper.top + L6 / 2) * kDpi / kUnitsPerInch);
    const int first = int((paper.left + C10 / 2) * kDpi / kUnitsPerInch);
    // Columns count from 0, so the 80th cell starts at 79 * C10.
    const int last = int((paper.left + 79 * C10 + C10 / 2) * kDpi / kUnitsPerInch);
    EXPECT_TRUE(img.inked(first, y));
    EXPECT_TRUE(img.inked(last, y));
    EXPECT_LT(last, img.width() - 5);
    EXPECT_FALSE(img.inked(2, y)) << "the margin is blank";
    EXPECT_FALSE(img.inked(img.width() - 3, y));
  }
}

TEST(PageRender, APdfHasOnePageForEachPageOnItsPaper) {
  const std::string letter = pdf(escp::interpret("one\ftwo\fthree"));
  ASSERT_EQ(letter.rfind("%PDF-", 0), 0u);
  std::size_t pages = 0;
  // The space after /Page keeps the /Pages tree node out of the count.
  for (std::size_t at = letter.find("<< /Type /Page "); at != std::string::npos;
       at = letter.find("<< /Type /Page ", at + 1))
    ++pages;
  EXPECT_EQ(pages, 3u);
  EXPECT_NE(letter.find("/Count 3\n"), std::string::npos);
  // Letter in points is 8.5 * 72 by 11 * 72.
  EXPECT_NE(letter.find("/MediaBox [ 0 0 612 792 ]"), std::string::npos);
  const std::string a4 = pdf(escp::interpret("one", escp::Paper::a4()));
  EXPECT_NE(a4.find("/MediaBox [ 0 0 595.2"), std::string::npos);
  EXPECT_FALSE(fontFamily().empty());
}

}  // namespace
}  // namespace kvt::render
