// The printer-language interpreter: for each feature a byte string and the
// characters it must leave on the page, at their positions (units of 1/1080
// inch: a 10-cpi column is 108, a 1/6-inch line 180) with their attributes.
// Every case is also fed one byte at a time, which must change nothing.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/print/escp.h"

namespace kvt::escp {
namespace {

// Each width is 1080 divided by the characters per inch: 1080 / 12 = 90, 1080 / 15 = 72. 63 units
// give the condensed 17.14 cpi, and 54 give 20.
constexpr int C10 = 108, C12 = 90, C15 = 72, C17 = 63, C20 = 54;  // character widths
constexpr int L6 = 180, L8 = 135;                                 // line spacings

// Starts from a default Style and lets the caller change it, so an expected style names just what
// differs from plain.
Style with(const std::function<void(Style&)>& change) {
  Style s;
  change(s);
  return s;
}
const Style plain;
const Style bold = with([](Style& s) { s.bold = true; });
// Takes the character width in units, such as C12, not the number of characters per inch.
Style pitch(int w) {
  return with([w](Style& s) { s.pitch = w; });
}

// One mark with its page index, so a whole document can be compared as a single flat list. Pages
// count from 0 here, while Case::pages is a total.
struct Placed {
  std::size_t page;
  int x, y;
  char glyph;
  Style style;
};

// Names the attributes that differ from the default, apart from the pitch, which is printed for
// every style, so a failure message stays short.
std::string describe(const Style& s) {
  std::ostringstream o;
  o << "pitch " << s.pitch;
  if (s.bold) o << " bold";
  if (s.italic) o << " italic";
  if (s.underline) o << " underline";
  if (s.doubleWidth) o << " wide";
  if (s.doubleHeight) o << " high";
  if (s.script == Script::Super) o << " super";
  if (s.script == Script::Sub) o << " sub";
  if (s.colour != Colour::Black) o << " colour " << int(s.colour);
  return o.str();
}

std::string describe(const std::vector<Placed>& marks) {
  std::ostringstream o;
  for (const Placed& m : marks)
    o << "\n  page " << m.page << " x " << m.x << " y " << m.y << " '" << m.glyph << "' " << describe(m.style);
  return o.str();
}

// Keeps page order and, within a page, the order in which the interpreter stored the marks. same()
// compares by position in the list, so that order is part of what the tests check.
std::vector<Placed> placed(const Document& d) {
  std::vector<Placed> out;
  for (std::size_t p = 0; p < d.pages.size(); ++p)
    for (const Mark& m : d.pages[p].marks) out.push_back({p, m.x, m.y, char(m.glyph), m.style});
  return out;
}

bool same(const std::vector<Placed>& a, const std::vector<Placed>& b) {
  // The sizes must match before the loop, which uses a's length to index b.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].page != b[i].page || a[i].x != b[i].x || a[i].y != b[i].y || a[i].glyph != b[i].glyph ||
        !(a[i].style == b[i].style))
      return false;
  return true;
}

Document byteByByte(const std::string& bytes, const Paper& paper) {
  Interpreter in(paper);
  // Splitting after every byte forces the interpreter to carry a half-read sequence from one feed
  // to the next. The view points at the loop variable, so it is valid for this one call.
  for (char c : bytes) in.feed(std::string_view(&c, 1));
  return in.finish();
}

struct Case {
  const char* what;
  // A literal converted without a length ends at its first NUL, so cases that contain one pass the
  // length. Literals are also broken after "\x1B" when a hex digit follows: "\x1BE" would be read
  // as one longer hex escape, not as ESC and 'E'.
  std::string bytes;
  std::vector<Placed> marks;
  // A case that leaves out the last two fields still asserts something: exactly one page, and
  // nothing skipped.
  std::size_t pages = 1;
  std::size_t skipped = 0;
};

void check(const Case& c, const Paper& paper = Paper::letter()) {
  SCOPED_TRACE(c.what);
  const Document whole = interpret(c.bytes, paper);
  const std::vector<Placed> got = placed(whole);
  EXPECT_TRUE(same(got, c.marks)) << "expected:" << describe(c.marks) << "\ngot:" << describe(got);
  EXPECT_EQ(whole.pages.size(), c.pages);
  EXPECT_EQ(whole.skipped, c.skipped);
  const Document pieces = byteByByte(c.bytes, paper);
  // Compared with the result of the whole run, not with the expected marks, so a fault that comes
  // from splitting shows up apart from a wrong placement.
  EXPECT_TRUE(same(placed(pieces), got)) << "fed byte by byte:" << describe(placed(pieces));
  EXPECT_EQ(pieces.pages.size(), whole.pages.size());
  EXPECT_EQ(pieces.skipped, whole.skipped);
}

TEST(Escp, PitchAndWidthPlaceCharactersAlongTheLine) {
  const Style wide = with([](Style& s) { s.doubleWidth = true; });
  const Case cases[] = {
      {"10 cpi at the start; a blank leaves no mark", "A B", {{0, 0, 0, 'A', plain}, {0, 2 * C10, 0, 'B', plain}}},
      {"ESC M and ESC g change the pitch in mid-line, ESC P goes back",
       "A\x1BMB\x1BgC\x1BPD",
       {{0, 0, 0, 'A', plain},
        {0, C10, 0, 'B', pitch(C12)},
        {0, C10 + C12, 0, 'C', pitch(C15)},
        {0, C10 + C12 + C15, 0, 'D', plain}}},
      {"SI condenses 10 cpi to 17.14 and 12 to 20; ESC P keeps it; DC2 ends it; 15 cpi stays",
       "\x0F"
       "A\x1BPB\x1BMC\x12"
       "D\x0F\x1BgE",
       {{0, 0, 0, 'A', pitch(C17)},
        {0, C17, 0, 'B', pitch(C17)},
        {0, 2 * C17, 0, 'C', pitch(C20)},
        {0, 2 * C17 + C20, 0, 'D', pitch(C12)},
        {0, 2 * C17 + C20 + C12, 0, 'E', pitch(C15)}}},
      {"ESC W 1 doubles the advance; the parameter as a digit or binary",
       "\x1BW1"
       "AB\x1BW0"
       "C\x1BW\x01"
       "D",
       {{0, 0, 0, 'A', wide}, {0, 2 * C10, 0, 'B', wide}, {0, 4 * C10, 0, 'C', plain}, {0, 5 * C10, 0, 'D', wide}}},
      {"SO is double width for one line: a line feed ends it",
       "\x0E"
       "A\r\nB",
       {{0, 0, 0, 'A', wide}, {0, 0, L6, 'B', plain}}},
      {"HT goes to every eighth column; BS goes one back",
       "A\tB\x08_",
       {{0, 0, 0, 'A', plain}, {0, 8 * C10, 0, 'B', plain}, {0, 8 * C10, 0, '_', plain}}},
      {"ESC D sets the tab stops, in columns",
       std::string("\x1B"
                   "D\x05\x0A\x00",
                   5) +
           "\tA\tB",
       {{0, 5 * C10, 0, 'A', plain}, {0, 10 * C10, 0, 'B', plain}}},
      {"ESC $ is absolute in 1/60 inch, ESC \\ relative in 1/120",
       std::string("\x1B$\x3C\x00"
                   "A\x1B\\\x0C\x00"
                   "B",
                   11),
       {{0, kUnitsPerInch, 0, 'A', plain}, {0, kUnitsPerInch + C10 + 12 * 9, 0, 'B', plain}}},
      {"code-page glyphs print as their bytes",
       "\xDA\xC4\xBF\xB3\xDB\xB0",
       {{0, 0, 0, '\xDA', plain},
        {0, C10, 0, '\xC4', plain},
        {0, 2 * C10, 0, '\xBF', plain},
        {0, 3 * C10, 0, '\xB3', plain},
        {0, 4 * C10, 0, '\xDB', plain},
        {0, 5 * C10, 0, '\xB0', plain}}},
  };
  for (const Case& c : cases) check(c);
}

TEST(Escp, AttributesGoOnAndOff) {
  const Style italic = with([](Style& s) { s.italic = true; });
  const Style under = with([](Style& s) { s.underline = true; });
  const Style high = with([](Style& s) { s.doubleHeight = true; });
  const Style super = with([](Style& s) { s.script = Script::Super; });
  const Style sub = with([](Style& s) { s.script = Script::Sub; });
  auto colour = [](Colour c) { return with([c](Style& s) { s.colour = c; }); };
  // Bold and double strike are separate switches that show as one attribute: after ESC G and ESC
  // E, ESC H alone leaves 'c' bold, and ESC F then makes 'd' plain. In the underline case the
  // blank between 'a' and 'b' becomes a mark, but the one after ESC - 0 does not, so 'c' stands in
  // column 4.
  const Case cases[] = {
      {"ESC E and ESC F: bold on and off",
       "a\x1B"
       "Eb\x1B"
       "Fc",
       {{0, 0, 0, 'a', plain}, {0, C10, 0, 'b', bold}, {0, 2 * C10, 0, 'c', plain}}},
      {"double strike shows as bold, and ends on its own",
       "\x1BGa\x1B"
       "Eb\x1BHc\x1B"
       "Fd",
       {{0, 0, 0, 'a', bold}, {0, C10, 0, 'b', bold}, {0, 2 * C10, 0, 'c', bold}, {0, 3 * C10, 0, 'd', plain}}},
      {"ESC 4 and ESC 5: italics",
       "\x1B"
       "4a\x1B"
       "5b",
       {{0, 0, 0, 'a', italic}, {0, C10, 0, 'b', plain}}},
      {"ESC S 0 superscript, ESC S 1 subscript, ESC T off; binary parameters too",
       "x\x1BS0"
       "2\x1BT"
       "y\x1BS1"
       "3\x1BT"
       "z\x1BS\x01"
       "4",
       {{0, 0, 0, 'x', plain},
        {0, C10, 0, '2', super},
        {0, 2 * C10, 0, 'y', plain},
        {0, 3 * C10, 0, '3', sub},
        {0, 4 * C10, 0, 'z', plain},
        {0, 5 * C10, 0, '4', sub}}},
      {"ESC w 1: double height",
       "\x1Bw1"
       "A\x1Bw0"
       "B",
       {{0, 0, 0, 'A', high}, {0, C10, 0, 'B', plain}}},
      {"underline marks the blanks it rules",
       "\x1B-1a b\x1B-0 c",
       {{0, 0, 0, 'a', under}, {0, C10, 0, ' ', under}, {0, 2 * C10, 0, 'b', under}, {0, 4 * C10, 0, 'c', plain}}},
      {"ESC r: the ribbon colours, as digits or binary",
       "\x1Br2"
       "A\x1Br5"
       "B\x1Br\x04"
       "C\x1Br0"
       "D",
       {{0, 0, 0, 'A', colour(Colour::Cyan)},
        {0, C10, 0, 'B', colour(Colour::Red)},
        {0, 2 * C10, 0, 'C', colour(Colour::Yellow)},
        {0, 3 * C10, 0, 'D', plain}}},
      {"ESC ! selects 12 cpi, bold and italics at once; ESC @ clears everything",
       "\x1B!\x49"
       "A\x1B@B",
       {{0, 0, 0, 'A', with([](Style& s) {
           // 0x49 has three bits set, 0x01, 0x08 and 0x40, one for each of the three settings. The
           // 'B' after ESC @ is expected at x 0, over the 'A': the reset also takes the position
           // back to the left margin.
           s.pitch = C12;
           s.bold = s.italic = true;
         })},
        {0, 0, 0, 'B', plain}}},
  };
  for (const Case& c : cases) check(c);
}

TEST(Escp, LinesCarriageReturnsAndSpacing) {
  // The ESC 3 case in units: 0x24 is 36/216 inch, so 'B' is at 180. ESC J 0x48 feeds 72/216 inch,
  // 360 more, and keeps x, so 'C' is at 108, 540. ESC A 6 set the spacing to 6/72 inch, 90 units,
  // which the last line feed uses to reach 630.
  const Case cases[] = {
      {"CR without LF overprints, both characters kept in order",
       "ABC\r__",
       {{0, 0, 0, 'A', plain},
        {0, C10, 0, 'B', plain},
        {0, 2 * C10, 0, 'C', plain},
        {0, 0, 0, '_', plain},
        {0, C10, 0, '_', plain}}},
      {"LF returns to the left margin as well",
       "AB\nC",
       {{0, 0, 0, 'A', plain}, {0, C10, 0, 'B', plain}, {0, 0, L6, 'C', plain}}},
      {"ESC 0 spaces lines by 1/8 inch and ESC 2 by 1/6 again",
       "A\r\n\x1B"
       "0B\r\nC\r\n\x1B"
       "2D\r\nE",
       {{0, 0, 0, 'A', plain},
        {0, 0, L6, 'B', plain},
        {0, 0, L6 + L8, 'C', plain},
        {0, 0, L6 + 2 * L8, 'D', plain},
        {0, 0, 2 * L6 + 2 * L8, 'E', plain}}},
      {"ESC 3 n is n/216 inch, ESC A n n/72; ESC J n feeds n/216 once, without a return",
       "\x1B"
       "3\x24"
       "A\n\x1B"
       "A\x06"
       "B\x1BJ\x48"
       "C\nD",
       {{0, 0, 0, 'A', plain}, {0, 0, 180, 'B', plain}, {0, C10, 540, 'C', plain}, {0, 0, 630, 'D', plain}}},
      {"ESC l sets the left margin that CR and LF go back to",
       "\x1Bl\x05"
       "A\rB\nC",
       {{0, 5 * C10, 0, 'A', plain}, {0, 5 * C10, 0, 'B', plain}, {0, 5 * C10, L6, 'C', plain}}},
      {"the 81st column at 10 cpi starts a new line", std::string(80, 'x') + "Y",
       [] {
         std::vector<Placed> m;
         // Eighty characters of 108 units fill 8640, the Letter width of 9180 less 270 on both
         // sides, so the next character has no room and wraps to the line below.
         for (int i = 0; i < 80; ++i) m.push_back({0, i * C10, 0, 'x', plain});
         m.push_back({0, 0, L6, 'Y', plain});
         return m;
       }()},
      {"blanks past the right margin are dropped without a new line",
       std::string(79, ' ') + "x   \r\nY",
       {{0, 79 * C10, 0, 'x', plain}, {0, 0, L6, 'Y', plain}}},
      {"ESC Q sets a nearer right margin",
       "\x1BQ\x02"
       "ABC",
       {{0, 0, 0, 'A', plain}, {0, C10, 0, 'B', plain}, {0, 0, L6, 'C', plain}}},
  };
  for (const Case& c : cases) check(c);
}

TEST(Escp, PagesEndAtFormFeedsAndAtTheFormLength) {
  // A Letter form is 63 * 180 = 11340 units: 62 line feeds put 'B' at 11160, and the next one
  // reaches the end and opens page 1. The same count shows the cut in the 0x7F case, where 127
  // lines are asked for but 63 line feeds already leave the first page. That page has no marks and
  // still counts.
  const Case cases[] = {
      {"FF starts a new page", "A\fB", {{0, 0, 0, 'A', plain}, {1, 0, 0, 'B', plain}}, 2},
      {"a form feed at the end leaves no empty page behind", "A\r\f\r", {{0, 0, 0, 'A', plain}}, 1},
      {"each form feed ends a page, blank or not", "\f\fA", {{2, 0, 0, 'A', plain}}, 3},
      {"nothing at all is one blank page", "", {}, 1},
      {"63 lines of 1/6 inch fill a Letter page",
       "A" + std::string(62, '\n') + "B" + "\nC",
       {{0, 0, 0, 'A', plain}, {0, 0, 62 * L6, 'B', plain}, {1, 0, 0, 'C', plain}},
       2},
      {"ESC C n: a form of n lines",
       "\x1B"
       "C\x05"
       "A\n\n\n\n\nB",
       {{0, 0, 0, 'A', plain}, {1, 0, 0, 'B', plain}},
       2},
      {"ESC C 0 n: a form of n inches",
       std::string("\x1B"
                   "C\x00\x01",
                   4) +
           "A" + std::string(6, '\n') + "B",
       {{0, 0, 0, 'A', plain}, {1, 0, 0, 'B', plain}},
       2},
      {"a form longer than the paper is cut to it",
       "\x1B"
       "C\x7F" +
           std::string(63, '\n') + "B",
       {{1, 0, 0, 'B', plain}},
       2},
  };
  for (const Case& c : cases) check(c);
  // 66 line feeds put 'A' at 11880 on the first page, and one more starts the second. The paper is
  // passed because check() otherwise takes Letter, whose form would have ended after 63 lines.
  check({"A4 holds 67 lines", std::string(66, '\n') + "A\nB", {{0, 0, 66 * L6, 'A', plain}, {1, 0, 0, 'B', plain}}, 2},
        Paper::a4());
}

TEST(Escp, UnknownBytesAndSequencesAreSkippedAndCounted) {
  // The count goes up once per skipped item, not per byte: ESC K with its three data bytes adds 1.
  // Data must be passed over by its exact length, or leftovers would print and the following
  // letter could be lost. ESC * 0x27 with 2 columns takes 2 * 3 = 6 bytes, "abcdef", and 'G'
  // prints. Known bytes without effect add nothing.
  const Case cases[] = {
      {"an unknown control byte and an unknown ESC sequence",
       "A\x01\x1BzB",
       {{0, 0, 0, 'A', plain}, {0, C10, 0, 'B', plain}},
       1,
       2},
      {"NUL, BEL, DC1, DC3, CAN and DEL are known and do nothing",
       std::string("A\x00\x07\x11\x13\x18\x7F"
                   "B",
                   8),
       {{0, 0, 0, 'A', plain}, {0, C10, 0, 'B', plain}}},
      {"settings that change nothing on the page take their parameter",
       "\x1Bx\x01\x1Bt\x01\x1BU\x01"
       "A",
       {{0, 0, 0, 'A', plain}}},
      {"bit-image data is passed over, not printed",
       std::string("\x1BK\x03\x00"
                   "abcD",
                   8),
       {{0, 0, 0, 'D', plain}},
       1,
       1},
      {"ESC * with 24-pin columns of three bytes",
       std::string("\x1B*\x27\x02\x00"
                   "abcdefG",
                   12),
       {{0, 0, 0, 'G', plain}},
       1,
       1},
      {"an extended command is passed over by its length",
       std::string("\x1B(X\x02\x00zzA", 8),
       {{0, 0, 0, 'A', plain}},
       1,
       1},
      {"a colour out of range is skipped",
       "\x1Br9"
       "A",
       {{0, 0, 0, 'A', plain}},
       1,
       1},
      {"a lone ESC before a sequence",
       "\x1B\x1B"
       "EA",
       {{0, 0, 0, 'A', bold}},
       1,
       1},
      {"a sequence cut off by the end of the stream", "A\x1BW", {{0, 0, 0, 'A', plain}}, 1, 1},
      {"an ESC as the very last byte", "A\x1B", {{0, 0, 0, 'A', plain}}, 1, 1},
  };
  for (const Case& c : cases) check(c);
}

TEST(Escp, PapersAndTheirSettings) {
  const Paper letter = Paper::letter(), a4 = Paper::a4();
  EXPECT_EQ(letter.width, 9180);
  EXPECT_EQ(letter.height, 11880);
  EXPECT_EQ(letter.left, 270);  // 80 columns at 10 cpi, centred
  EXPECT_EQ(letter.formLength, 63 * L6);
  // 210 / 25.4 * 1080 is 8929.1, kept as a whole number; the height, 297 mm, comes to 12628.3 in
  // the same way.
  EXPECT_EQ(a4.width, 8929);    // 210 mm
  EXPECT_EQ(a4.height, 12628);  // 297 mm
  // The spare width is 8929 - 8640 = 289, and integer division makes the margin 144, not 144.5.
  EXPECT_EQ(a4.left, (8929 - 80 * C10) / 2);
  // An empty name selects Letter. Case does not matter, but the name is not trimmed: "a4 " with a
  // blank is refused like an unknown paper.
  EXPECT_EQ(paperNamed("")->name, "letter");
  EXPECT_EQ(paperNamed("Letter")->name, "letter");
  EXPECT_EQ(paperNamed("A4")->name, "a4");
  EXPECT_FALSE(paperNamed("legal"));
  EXPECT_FALSE(paperNamed("a4 "));
}

// The bytes of a receipt line as the suite prints it with a PRINT.SET whose
// control strings are padded with NUL: the control strings take no room.
TEST(Escp, APrintedLineWithNulPaddedControlStrings) {
  // The length of 5 keeps the NULs in the string; without it the text would end at the first one
  // and the padding would go untested. Inside this test the name bold means these bytes and hides
  // the Style of that name.
  const std::string bold(
      std::string("\x1B"
                  "E\0\0\0",
                  5)),
      off(std::string("\x1B"
                      "F\0\0\0",
                      5));
  // DC2 comes first to end any condensed print, so that ESC M gives plain 12 cpi.
  const std::string cyan(std::string("\x1Br2\0\0", 5)), cpi12(std::string("\x12\x1BM\0\0", 5));
  const Document d = interpret(cpi12 + cyan + "Total" + bold + "$9" + off + "\r\n");
  const Style cyan12 = with([](Style& s) {
    s.pitch = C12;
    s.colour = Colour::Cyan;
  });
  // Copied from cyan12 because ESC E adds bold to the pitch and colour already in force and
  // replaces neither.
  Style cyanBold = cyan12;
  cyanBold.bold = true;
  // '$' stands at 5 * 90 = 450, directly after "Total". If the three NULs behind ESC E took room,
  // it would be at 720.
  const std::vector<Placed> want = {{0, 0, 0, 'T', cyan12},        {0, C12, 0, 'o', cyan12},
                                    {0, 2 * C12, 0, 't', cyan12},  {0, 3 * C12, 0, 'a', cyan12},
                                    {0, 4 * C12, 0, 'l', cyan12},  {0, 5 * C12, 0, '$', cyanBold},
                                    {0, 6 * C12, 0, '9', cyanBold}};
  EXPECT_TRUE(same(placed(d), want)) << describe(placed(d));
  // The padding counts as known bytes, so a printed line full of it reports nothing skipped.
  EXPECT_EQ(d.skipped, 0u);
}

}  // namespace
}  // namespace kvt::escp
