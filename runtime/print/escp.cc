// The ESC/P interpreter: a byte-at-a-time state machine over the printer's
// state (position, pitch, attributes, spacing, margins, tabs, form length) that
// lays characters onto pages. escp.h states the rules it follows.
#include "runtime/print/escp.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

namespace kvt::escp {
namespace {

constexpr int kQuarterInch = kUnitsPerInch / 4;
constexpr int kPrintWidth = 8 * kUnitsPerInch;
constexpr int kSixth = kUnitsPerInch / 6;  // the line spacing at the start

// Byte values of the control codes.
enum : unsigned char {
  NUL = 0x00,
  BEL = 0x07,
  BS = 0x08,
  HT = 0x09,
  LF = 0x0A,
  VT = 0x0B,
  FF = 0x0C,
  CR = 0x0D,
  SO = 0x0E,
  SI = 0x0F,
  DC1 = 0x11,
  DC2 = 0x12,
  DC3 = 0x13,
  DC4 = 0x14,
  CAN = 0x18,
  ESC = 0x1B,
  DEL = 0x7F,
};

// A parameter that the printer takes as a binary value or as its digit.
int flag(unsigned char b) { return b >= '0' && b <= '9' ? b - '0' : b; }

// A sheet of the given size in points, the printable area at (left, top) on
// it, and the default form length.
Paper paperOf(std::string name, double widthPoints, double heightPoints, int left, int top, int formLength) {
  Paper p;
  p.name = std::move(name);
  p.points[0] = widthPoints;
  p.points[1] = heightPoints;
  p.width = int(std::lround(widthPoints * kUnitsPerInch / 72));
  p.height = int(std::lround(heightPoints * kUnitsPerInch / 72));
  p.printWidth = kPrintWidth;
  p.left = left;
  p.top = top;
  p.formLength = formLength;
  return p;
}

// A sheet fed through the tractor or the friction feed: the printable area
// centred across it, a quarter inch from its top, the form a quarter inch short
// of its bottom.
Paper sheetOf(std::string name, double widthPoints, double heightPoints) {
  const int width = int(std::lround(widthPoints * kUnitsPerInch / 72));
  const int height = int(std::lround(heightPoints * kUnitsPerInch / 72));
  return paperOf(std::move(name), widthPoints, heightPoints, (width - kPrintWidth) / 2, kQuarterInch,
                 height - 2 * kQuarterInch);
}

}  // namespace

Paper Paper::letter() { return sheetOf("letter", 8.5 * 72, 11 * 72); }

Paper Paper::a4() { return sheetOf("a4", 210 / 25.4 * 72, 297 / 25.4 * 72); }

Paper Paper::envelope() {
  const int height = kUnitsPerInch * 33 / 8;
  return paperOf("envelope", 9.5 * 72, 4.125 * 72, kQuarterInch, kQuarterInch, height - 2 * kQuarterInch);
}

Paper Paper::label() { return paperOf("label", 4 * 72, 1 * 72, 0, 0, kUnitsPerInch); }

namespace {

std::string lowered(std::string_view text) {
  std::string name;
  for (char c : text) name += char(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

}  // namespace

std::optional<Paper> paperNamed(std::string_view setting) {
  const std::string name = lowered(setting);
  if (name.empty() || name == "letter") return Paper::letter();
  if (name == "a4") return Paper::a4();
  return std::nullopt;
}

std::optional<Paper> pageNamed(std::string_view name) {
  const std::string lower = lowered(name);
  if (lower == "envelope") return Paper::envelope();
  if (lower == "label") return Paper::label();
  if (lower.empty()) return std::nullopt;
  return paperNamed(lower);
}

struct Interpreter::State {
  explicit State(Paper p) : paper(std::move(p)) {
    doc.paper = paper;
    reset();
  }

  Paper paper;
  Document doc;
  Page page;
  int x = 0, y = 0;

  // The modes ESC @ sets back.
  int basePitch = 0;  // 10, 12 or 15 cpi as a width in units
  bool condensed = false, emphasized = false, doubleStrike = false, italic = false, underline = false;
  bool wide = false, wideLine = false, high = false;
  Script script = Script::Normal;
  Colour colour = Colour::Black;
  int spacing = 0, leftMargin = 0, rightMargin = 0, formLength = 0;
  bool customTabs = false;
  std::vector<int> tabs;  // ESC D stops, from the left margin, in units

  std::string pending;       // the start of a sequence the next feed() completes
  std::size_t skipData = 0;  // bit-image or download bytes still to pass over

  void reset() {
    basePitch = kUnitsPerInch / 10;
    condensed = emphasized = doubleStrike = italic = underline = wide = wideLine = high = false;
    script = Script::Normal;
    colour = Colour::Black;
    spacing = kSixth;
    leftMargin = 0;
    rightMargin = paper.printWidth;
    formLength = paper.formLength;
    customTabs = false;
    tabs.clear();
  }

  // The width of a single-width character at the current pitch.
  int pitch() const {
    if (!condensed || basePitch == kUnitsPerInch / 15) return basePitch;
    return basePitch == kUnitsPerInch / 12 ? kUnitsPerInch / 20 : kUnitsPerInch * 7 / 120;  // 20 or 17.14 cpi
  }

  Style style() const {
    Style s;
    s.pitch = pitch();
    s.bold = emphasized || doubleStrike;
    s.italic = italic;
    s.underline = underline;
    s.doubleWidth = wide || wideLine;
    s.doubleHeight = high;
    s.script = script;
    s.colour = colour;
    return s;
  }

  void endPage() {
    doc.pages.push_back(std::move(page));
    page = Page{};
    y = 0;
    x = leftMargin;
    wideLine = false;
  }

  // Moves down; a line of the current spacing that would not end above the form
  // length goes to the top of the next page.
  void feedLines(int units) {
    y += units;
    if (y + spacing > formLength) endPage();
  }

  void lineFeed() {
    x = leftMargin;
    wideLine = false;
    feedLines(spacing);
  }

  void print(unsigned char g) {
    const Style s = style();
    const int advance = s.advance();
    const bool blank = (g == ' ' || g == 0xFF) && !s.underline;
    if (x + advance > rightMargin) {
      if (blank) {
        x += advance;
        return;
      }
      lineFeed();
    }
    if (!blank) page.marks.push_back({x, y, g, s});
    x += advance;
  }

  void tab() {
    const int from = x - leftMargin;
    int to = -1;
    if (!customTabs) {
      const int step = 8 * pitch();
      to = (from / step + 1) * step;
    } else {
      for (int stop : tabs)
        if (stop > from) {
          to = stop;
          break;
        }
    }
    if (to >= 0 && leftMargin + to < rightMargin) x = leftMargin + to;
  }

  // One control byte (below 0x20, or DEL) other than ESC.
  void control(unsigned char c) {
    switch (c) {
      case NUL:
      case BEL:
      case DC1:
      case DC3:
      case CAN:
      case DEL: return;
      case BS: x = std::max(leftMargin, x - style().advance()); return;
      case HT: tab(); return;
      case LF:
      case VT: lineFeed(); return;
      case FF: endPage(); return;
      case CR: x = leftMargin; return;
      case SO: wideLine = true; return;
      case SI: condensed = true; return;
      case DC2: condensed = false; return;
      case DC4: wideLine = false; return;
      default: ++doc.skipped; return;
    }
  }

  void masterSelect(unsigned char n) {
    basePitch = (n & 0x01) ? kUnitsPerInch / 12 : kUnitsPerInch / 10;
    condensed = n & 0x04;
    emphasized = n & 0x08;
    doubleStrike = n & 0x10;
    wide = n & 0x20;
    italic = n & 0x40;
    underline = n & 0x80;
  }

  void setTabs(const unsigned char* stops, std::size_t count) {
    customTabs = true;
    tabs.clear();
    const int w = pitch();
    for (std::size_t i = 0; i < count; ++i) {
      const int stop = stops[i] * w;
      if (tabs.empty() || stop > tabs.back()) tabs.push_back(stop);
    }
  }

  // The ESC sequence at p (p[0] is ESC, n >= 2 bytes available): the number of
  // bytes it takes, or 0 when it needs more than n.
  std::size_t escape(const unsigned char* p, std::size_t n) {
    const unsigned char cmd = p[1];
    auto need = [&](std::size_t k) { return n >= k; };
    switch (cmd) {
      // No parameter.
      case '@':
        reset();
        x = 0;
        return 2;
      case 'E': emphasized = true; return 2;
      case 'F': emphasized = false; return 2;
      case 'G': doubleStrike = true; return 2;
      case 'H': doubleStrike = false; return 2;
      case '4': italic = true; return 2;
      case '5': italic = false; return 2;
      case 'P': basePitch = kUnitsPerInch / 10; return 2;
      case 'M': basePitch = kUnitsPerInch / 12; return 2;
      case 'g': basePitch = kUnitsPerInch / 15; return 2;
      case 'T': script = Script::Normal; return 2;
      case '0': spacing = kUnitsPerInch / 8; return 2;
      case '1': spacing = kUnitsPerInch * 7 / 72; return 2;
      case '2': spacing = kSixth; return 2;
      case SO: wideLine = true; return 2;
      case SI: condensed = true; return 2;
      // Paper handling and character sets that change nothing on the page.
      case 'O':
      case '8':
      case '9':
      case '<':
      case '6':
      case '7':
      case '=':
      case '>':
      case '#': return 2;

      // One parameter.
      case 'W':
      case 'w':
      case 'S':
      case '-':
      case 'r':
      case '3':
      case 'A':
      case '+':
      case 'J':
      case 'N':
      case 'l':
      case 'Q':
      case '!':
      case 'x':
      case 'k':
      case 't':
      case 'R':
      case 'U':
      case 's':
      case 'p':
      case 'a':
      case 'I':
      case ' ':
      case 'i':
      case '/':
      case 'j':
      case 'h':
      case 'm':
        if (!need(3)) return 0;
        oneParameter(cmd, p[2]);
        return 3;

      case 'C':  // form length in lines, or ESC C NUL n in inches
        if (!need(3)) return 0;
        if (p[2] != 0) {
          formLength = std::min(p[2] * spacing, paper.formLength);
          return 3;
        }
        if (!need(4)) return 0;
        if (p[3] != 0) formLength = std::min(p[3] * kUnitsPerInch, paper.formLength);
        return 4;

      // Two parameters.
      case '$':
        if (!need(4)) return 0;
        x = std::min(leftMargin + (p[2] + 256 * p[3]) * (kUnitsPerInch / 60), rightMargin);
        return 4;
      case '\\': {
        if (!need(4)) return 0;
        const int d = static_cast<std::int16_t>(p[2] | (p[3] << 8));
        x = std::clamp(x + d * (kUnitsPerInch / 120), leftMargin, rightMargin);
        return 4;
      }
      case 'c':
      case 'e':
      case 'f':
      case '?':
        if (!need(4)) return 0;
        return 4;

      // Tab stops up to a NUL: ESC D (32 at most), ESC B (16), ESC b c (16).
      case 'D':
      case 'B':
      case 'b': {
        const std::size_t first = cmd == 'b' ? 3 : 2;
        const std::size_t most = cmd == 'D' ? 32 : 16;
        for (std::size_t i = first; i < n; ++i)
          if (p[i] == NUL || i - first == most) {
            if (cmd == 'D') setTabs(p + first, i - first);
            return p[i] == NUL ? i + 1 : i;
          }
        return 0;
      }

      // Data that cannot be shown: its length comes from its header.
      case 'K':
      case 'L':
      case 'Y':
      case 'Z':
        if (!need(4)) return 0;
        skipData = std::size_t(p[2] + 256 * p[3]);
        ++doc.skipped;
        return 4;
      case '*':
      case '^': {
        if (!need(5)) return 0;
        const unsigned char m = p[2];
        const std::size_t perColumn = cmd == '^' ? 2 : m >= 70 ? 6 : m >= 32 ? 3 : 1;
        skipData = std::size_t(p[3] + 256 * p[4]) * perColumn;
        ++doc.skipped;
        return 5;
      }
      case '(':
        if (!need(5)) return 0;
        skipData = std::size_t(p[3] + 256 * p[4]);
        ++doc.skipped;
        return 5;

      case ESC:  // a lone ESC before another sequence
        ++doc.skipped;
        return 1;
      default: ++doc.skipped; return 2;
    }
  }

  void oneParameter(unsigned char cmd, unsigned char n) {
    const int v = flag(n);
    switch (cmd) {
      case 'W':
        wide = v == 1;
        if (v == 0) wideLine = false;
        return;
      case 'w': high = v == 1; return;
      case 'S':
        if (v == 0 || v == 1) script = v == 0 ? Script::Super : Script::Sub;
        else ++doc.skipped;
        return;
      case '-': underline = v != 0; return;
      case 'r':
        if (v <= 6) colour = static_cast<Colour>(v);
        else ++doc.skipped;
        return;
      case '3': spacing = n * kUnitsPerInch / 216; return;
      case 'A': spacing = n * kUnitsPerInch / 72; return;
      case '+': spacing = n * kUnitsPerInch / 360; return;
      case 'J': feedLines(n * kUnitsPerInch / 216); return;
      case 'l':
        if (n * pitch() < rightMargin) leftMargin = n * pitch();
        x = std::max(x, leftMargin);
        return;
      case 'Q':
        if (n * pitch() > leftMargin) rightMargin = std::min(n * pitch(), paper.printWidth);
        return;
      case '!': masterSelect(n); return;
      case 'j':  // reverse feed: paper cannot go back on a page already drawn
        ++doc.skipped;
        return;
      default: return;  // settings that change nothing on the page
    }
  }

  // Takes what it can of p; returns the bytes used. Stops early only before a
  // sequence that needs more bytes than there are.
  std::size_t run(const unsigned char* p, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
      if (skipData > 0) {
        const std::size_t k = std::min(skipData, n - i);
        skipData -= k;
        i += k;
        continue;
      }
      const unsigned char c = p[i];
      if (c == ESC) {
        if (n - i < 2) return i;
        const std::size_t used = escape(p + i, n - i);
        if (used == 0) return i;
        i += used;
      } else if (c < 0x20 || c == DEL) {
        control(c);
        ++i;
      } else {
        print(c);
        ++i;
      }
    }
    return i;
  }
};

Interpreter::Interpreter(Paper paper) : s_(std::make_unique<State>(std::move(paper))) {}

Interpreter::~Interpreter() = default;

void Interpreter::feed(std::string_view bytes) {
  State& s = *s_;
  if (!s.pending.empty()) {
    s.pending.append(bytes);
    const auto* p = reinterpret_cast<const unsigned char*>(s.pending.data());
    const std::size_t used = s.run(p, s.pending.size());
    s.pending.erase(0, used);
    return;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t used = s.run(p, bytes.size());
  s.pending.assign(bytes.substr(used));
}

Document Interpreter::finish() {
  State& s = *s_;
  if (!s.pending.empty()) ++s.doc.skipped;  // a sequence the stream cut off
  s.pending.clear();
  if (!s.page.marks.empty() || s.doc.pages.empty()) s.doc.pages.push_back(std::move(s.page));
  return std::move(s.doc);
}

Document interpret(std::string_view bytes, const Paper& paper) {
  Interpreter in(paper);
  in.feed(bytes);
  return in.finish();
}

}  // namespace kvt::escp
