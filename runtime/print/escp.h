// The printer language of the suite's printouts (ESC/P, as a 9-pin colour
// dot-matrix printer speaks it) turned into pages: characters at positions with
// their attributes. page_render.h draws the pages; this file only reads bytes.
//
// Units and the page (every position is in units of 1/1080 inch, a unit that
// every ESC/P step is a whole number of: 1/60, 1/72, 1/120, 1/180, 1/216, 1/360):
//  1. The printable area is 8 inches wide (80 columns at 10 characters per inch).
//     On a sheet (US Letter, A4) it is centred across the paper and starts a
//     quarter inch below the paper's top edge. Positions are from its top-left
//     corner: x to the right, y down, y being the top of the printed line.
//  2. The form length (where a page ends without a form feed) is the paper's
//     height less a quarter inch at the top and at the bottom: 63 lines of 1/6
//     inch on US Letter, 67 on A4. ESC C sets a shorter one; never a longer one.
//  3. A #10 envelope (9.5 x 4.125 inches) is fed landscape, its long edge across
//     the carriage and against the left paper guide as a Letter sheet is: the
//     printable area starts a quarter inch from its left edge and from its top,
//     as on Letter, so that text sits where it does on a Letter sheet relative
//     to the top-left corner. Its form length is 3.625 inches (21 lines).
//  4. A label is one label of continuous 4-inch address labels at 1-inch pitch:
//     the suite's label layouts print six lines of 1/6 inch per label (1 inch)
//     and at most 39 columns at 10 characters per inch (the account label's four
//     blanks and 35-column name). The page is the label, 4 x 1 inches, the
//     printable area at its top-left corner; the form length is the label's inch,
//     so that the next label's lines start the next page. Text past the label's
//     right edge is not on the page, as it is off the label.
//
// What the bytes do (the printer's state at the start of a stream: 10 cpi, 1/6
// inch line spacing, black, no attribute, margins at 0 and 8 inches):
//  1. A printable byte (0x20-0x7E, 0x80-0xFF: the code-page-437 table, box lines
//     and blocks included) prints at the current position with the current
//     attributes and moves right by the character's width: 1/10, 1/12 or 1/15
//     inch; condensed (SI) makes 10 cpi 17.14 and 12 cpi 20, and leaves 15 as it
//     is; double width doubles it. Blanks leave no mark unless underlined.
//  2. A character that would end past the right margin starts a new line first
//     (CR LF), as the printer does, except a blank there, which is dropped: the
//     suite's lines carry trailing blanks past 8 inches that print nothing.
//  3. CR goes back to the left margin; LF moves down by the line spacing and back
//     to the left margin (ESC/P's LF includes the return); FF ends the page. A
//     line feed after which a line of the current spacing would not end within
//     the form length starts the next page at its top.
//     CR without LF overprints: both characters are kept, in order.
//  4. The attributes: ESC E/F bold (and ESC G/H double strike, shown as bold),
//     ESC 4/5 italics, ESC - n underline, ESC W n and SO/DC4 double width (SO for
//     one line), ESC w n double height, ESC S 0/1 super/subscript, ESC T off,
//     ESC P/M/g pitch 10/12/15, SI/ESC SI condensed, DC2 off, ESC ! n the master
//     select, ESC r n ribbon colour (0 black, 1 magenta, 2 cyan, 3 violet,
//     4 yellow, 5 red, 6 green). Parameters are taken as binary or as digits
//     ("ESC W 1" and ESC W 0x01 are the same).
//  5. Line spacing: ESC 0 1/8", ESC 1 7/72", ESC 2 1/6", ESC 3 n n/216",
//     ESC A n n/72", ESC + n n/360"; ESC J n feeds n/216" once. Position: HT to the
//     next tab stop (every 8 characters, or those of ESC D), BS one character
//     back, ESC $ absolute and ESC \ relative, ESC l / ESC Q the margins,
//     ESC C the form length, ESC @ back to the state at the start.
//  6. Everything else is skipped and never fatal: a control byte or an ESC
//     sequence this interpreter does not know, a sequence cut off by the end of
//     the stream, a parameter out of range, a reverse feed (ESC j: the paper
//     cannot go back over a page already laid out), and bit-image or extended
//     command data (whose length is read from its header so that its bytes are
//     not printed as text) each add one to Document::skipped. NUL, BEL, DC1, DC3, CAN and DEL are known and do nothing;
//     so do the settings that change nothing on the page (ESC x, k, t, R, U, ...).
//
// Pages: a form feed ends the page it is on, blank or not. At the end of the
// stream the last page is kept when it holds a mark; a stream that leaves no
// page at all still gives one blank page (a printout is at least one sheet).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvt::escp {

inline constexpr int kUnitsPerInch = 1080;

enum class Colour : std::uint8_t { Black, Magenta, Cyan, Violet, Yellow, Red, Green };
enum class Script : std::uint8_t { Normal, Super, Sub };

// What a character is printed with.
struct Style {
  int pitch = kUnitsPerInch / 10;  // the character's width before double width
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool doubleWidth = false;
  bool doubleHeight = false;
  Script script = Script::Normal;
  Colour colour = Colour::Black;

  int advance() const { return doubleWidth ? 2 * pitch : pitch; }
  bool operator==(const Style&) const = default;
};

// One printed character: a code-page-437 byte at x (its left edge) on the line
// whose top is y, both from the printable area's top-left corner.
struct Mark {
  int x = 0;
  int y = 0;
  std::uint8_t glyph = ' ';
  Style style;
};

struct Page {
  std::vector<Mark> marks;  // in the order they were printed
};

// A sheet of paper and where the printable area sits on it.
struct Paper {
  std::string name;  // "letter", "a4", "envelope" or "label"
  int width = 0;     // of the sheet, in units (A4 to the nearest unit)
  int height = 0;
  double points[2] = {0, 0};  // of the sheet exactly, in 1/72 inch: width, height
  int left = 0;               // the printable area's offset on the sheet
  int top = 0;
  int printWidth = 0;  // 8 inches
  int formLength = 0;  // the default form length (rules 2 to 4 of the page)

  static Paper letter();
  static Paper a4();
  static Paper envelope();  // #10, landscape (rule 3 of the page)
  static Paper label();     // 4 x 1 inches (rule 4 of the page)
};

// The paper a setting names: "letter" or "a4" in any case; an empty setting is
// letter. Anything else has no paper.
std::optional<Paper> paperNamed(std::string_view setting);

// The page a name gives: "envelope", "label", "letter" or "a4", in any case.
// Anything else, the empty name too, has no page.
std::optional<Paper> pageNamed(std::string_view name);

struct Document {
  Paper paper;
  std::vector<Page> pages;  // never empty once finished
  std::size_t skipped = 0;  // bytes and sequences skipped (rule 6)
};

// Reads a stream in as many pieces as it comes in; a sequence may be split
// between two feed() calls.
class Interpreter {
 public:
  explicit Interpreter(Paper paper);
  ~Interpreter();
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  void feed(std::string_view bytes);
  // Ends the stream: an unfinished sequence is skipped, and the pages are
  // handed over. REQUIRES: called once; the interpreter is not fed after it.
  Document finish();

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// The pages of a whole stream.
Document interpret(std::string_view bytes, const Paper& paper = Paper::letter());

}  // namespace kvt::escp
