// Drawing on the cell grid, and windows that restore what they cover.
#include "runtime/screen/screen.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "runtime/base/glyphs.h"
#include "runtime/screen/window.h"

namespace kvt {
namespace {

// Works on the one shared Screen: tests draw on it directly or through Window, then read glyphs,
// attributes and cursor back. Rows and columns count from 1 on an 80-column grid, and SetUp clears
// the screen so that no test sees another's drawing. A Window restores what it covers when it is
// destroyed, so the checks stand right after the scopes end.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { screen().clear(); }
  Screen& s = screen();
};

TEST_F(ScreenTest, BoxesInEveryLineStyleWithShadow) {
  const Attr a{Color::White, Color::Blue};
  // Corners are inclusive: columns 30 to 48 are 19 cells, two corners and the 17 lines built in
  // the loop below.
  s.box(9, 30, 16, 48, BoxStyle::Single, a);
  EXPECT_EQ(
      glyph::toUtf8(s.glyphsAt(9, 30, 19)), "┌" + std::string() + [] {
        std::string h;
        for (int i = 0; i < 17; ++i) h += "─";
        return h;
      }() + "┐");
  EXPECT_EQ(glyph::toUtf8(s.glyphsAt(12, 30, 1)), "│");
  EXPECT_EQ(glyph::toUtf8(s.glyphsAt(16, 48, 1)), "┘");
  // The shadow lies one row down and one column right of the box, so it starts at row 10 and
  // column 31 and leaves (9, 49) and (17, 30) blank.
  s.shadow(9, 30, 16, 48, glyph::MediumShade, attrs::Normal);
  EXPECT_EQ(s.at(10, 49).glyph, glyph::MediumShade);
  EXPECT_EQ(s.at(17, 49).glyph, glyph::MediumShade);
  EXPECT_EQ(s.at(17, 31).glyph, glyph::MediumShade);
  EXPECT_EQ(s.at(9, 49).glyph, glyph::Blank);
  EXPECT_EQ(s.at(17, 30).glyph, glyph::Blank);
  struct {
    BoxStyle style;
    const char* corners;
  } styles[] = {
      {BoxStyle::Double, "╔╗╚╝═║"},
      {BoxStyle::DoubleTopSingleSide, "╒╕╘╛═│"},
      {BoxStyle::SingleTopDoubleSide, "╓╖╙╜─║"},
  };
  for (const auto& st : styles) {
    s.clear();
    s.box(2, 2, 5, 10, st.style, a);
    std::string got = glyph::toUtf8(s.glyphsAt(2, 2, 1) + s.glyphsAt(2, 10, 1) + s.glyphsAt(5, 2, 1) +
                                    s.glyphsAt(5, 10, 1) + s.glyphsAt(2, 5, 1) + s.glyphsAt(3, 2, 1));
    EXPECT_EQ(got, st.corners);
  }
}

TEST_F(ScreenTest, TextIsClippedCentredPaintedAndScrolled) {
  s.text(1, 75, "abcdefghij", attrs::Normal);
  EXPECT_EQ(s.glyphsAt(1, 75, 6), "abcdef");
  // 13 characters in 80 leave 67; half of that, rounded down, is 33, so the text starts in column
  // 34.
  s.center(3, 1, 80, "P A T I E N T", attrs::Message);
  EXPECT_EQ(s.glyphsAt(3, 34, 13), "P A T I E N T");
  s.paint(3, 1, 1, 80, attrs::Status);
  EXPECT_EQ(s.at(3, 34).attr, attrs::Status);
  EXPECT_EQ(s.at(3, 34).glyph, 'P');
  s.textKeepAttr(3, 1, "xy");
  EXPECT_EQ(s.at(3, 1).attr, attrs::Status);
  for (int r = 7; r <= 10; ++r) s.text(r, 2, std::string(1, char('a' + r - 7)), attrs::Normal);
  // A positive count moves rows up and a negative one down; what leaves the region is lost, so the
  // a does not return.
  s.scroll(7, 2, 4, 78, 1);
  EXPECT_EQ(s.glyphsAt(7, 2, 1) + s.glyphsAt(8, 2, 1) + s.glyphsAt(9, 2, 1) + s.glyphsAt(10, 2, 1), "bcd ");
  s.scroll(7, 2, 4, 78, -2);
  EXPECT_EQ(s.glyphsAt(7, 2, 1) + s.glyphsAt(8, 2, 1) + s.glyphsAt(9, 2, 1) + s.glyphsAt(10, 2, 1), "  bc");
}

TEST_F(ScreenTest, GlyphsRoundTripThroughUnicode) {
  std::string all;
  for (int g = 1; g < 256; ++g) all += char(g);
  EXPECT_EQ(glyph::fromUtf8(glyph::toUtf8(all)), all);
  // The round trip alone would pass with both directions wrong in the same way, so some glyphs are
  // held to fixed characters.
  EXPECT_EQ(glyph::toUtf8(std::string{char(glyph::LightShade), char(glyph::FullBlock), char(glyph::UpperHalf),
                                      char(glyph::LowerHalf), char(glyph::ArrowUp), char(glyph::ArrowDown),
                                      char(glyph::TriangleRight)}),
            "░█▀▄↑↓►");
}

TEST_F(ScreenTest, WindowsRestoreWhatTheyCoverInStackOrder) {
  s.text(10, 10, "underneath", attrs::Normal);
  s.showCursor(2, 2);
  {
    Window outer(9, 5, 5, 30, Attr{Color::White, Color::Blue});
    EXPECT_EQ(s.glyphsAt(10, 10, 10), std::string(10, ' '));
    EXPECT_EQ(s.at(10, 10).attr, (Attr{Color::White, Color::Blue}));
    outer.text(2, 6, "outer", attrs::Message);  // window coordinates
    EXPECT_EQ(s.glyphsAt(10, 10, 5), "outer");
    // Hidden while only the outer window is open, so the inner one must bring back hidden and the
    // outer one visible.
    s.hideCursor();
    {
      Window inner(10, 12, 1, 5);
      s.text(10, 12, "INNER", attrs::Message);
      EXPECT_EQ(Window::depth(), 2);
    }
    EXPECT_EQ(s.glyphsAt(10, 10, 10), "outer     ");
    EXPECT_FALSE(s.cursorVisible());
  }
  EXPECT_EQ(Window::depth(), 0);
  EXPECT_EQ(s.glyphsAt(10, 10, 10), "underneath");
  EXPECT_TRUE(s.cursorVisible());
  EXPECT_EQ(s.cursorRow(), 2);
}

TEST_F(ScreenTest, AnExceptionUnwindingProceduresRemovesTheirWindows) {
  s.text(24, 1, "legend", attrs::KeyName);
  auto procedure = [] {
    Window w(24, 1, 1, 80, attrs::Message);
    screen().text(24, 19, "Printer NOT Ready", attrs::Message);
    throw std::runtime_error("cancel");
  };
  // Unwinding destroys w before the exception is caught here, so the legend must be back with its
  // attribute.
  EXPECT_THROW(procedure(), std::runtime_error);
  EXPECT_EQ(s.glyphsAt(24, 1, 6), "legend");
  EXPECT_EQ(s.at(24, 1).attr, attrs::KeyName);
}

}  // namespace
}  // namespace kvt
