// kvt-key-echo: a small program on the terminal backend for end-to-end tests of
// the terminal (and for trying a terminal by hand). It draws a test screen of
// known glyphs and colours, then shows the name of every key it reads on row 12
// and, when started as `kvt-key-echo FILE`, appends each name to FILE, one a
// line, so that a test need not read it off the screen. The key Q (capital)
// ends it normally, after its name is written; every other key is echoed.
// Options after FILE, for tests of the other ways of giving the terminal back:
//   --throw-on NAME            the key of that name (keyName) throws an exception
//                              that nothing catches (the std::terminate path)
//   --hand-over-on NAME CMD    the key of that name suspends the console, runs
//                              the shell command CMD and resumes (a hand-over)
//
// The test screen:
//   row 1          "kvt-key-echo: press keys, Q ends"            light grey on black
//   rows 2-6       a double-line box, columns 3-30, "Key echo" inside, white on blue
//   rows 3-7       its shadow of light shades, dark grey on black
//   row 8          "Blinking yellow", columns 3-17, blinking yellow on black
//   row 12         "KEY <name>" from column 3
//   row 25         "Status: cyan on black" over the whole row, cyan on black
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

#include "runtime/screen/console.h"
#include "runtime/screen/keys.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/terminal.h"

using namespace kvt;

namespace {

constexpr int kKeyRow = 12;

void drawTestScreen(Screen& s) {
  s.clear();
  s.text(1, 1, "kvt-key-echo: press keys, Q ends", attrs::Normal);
  Attr box{Color::White, Color::Blue};
  s.fill(2, 3, 5, 28, glyph::Blank, box);
  s.box(2, 3, 6, 30, BoxStyle::Double, box);
  s.text(4, 5, "Key echo", box);
  s.shadow(2, 3, 6, 30, glyph::LightShade, Attr{Color::DarkGrey, Color::Black});
  s.text(8, 3, "Blinking yellow", Attr{Color::Yellow, Color::Black, true});
  s.fill(25, 1, 1, Screen::kCols, glyph::Blank, attrs::Status);
  s.text(25, 2, "Status: cyan on black", attrs::Status);
  s.text(kKeyRow, 3, "KEY", attrs::Normal);
  s.showCursor(kKeyRow, 7);
}

void echo(Screen& s, Key k) {
  std::string line = "KEY " + keyName(k);
  s.fill(kKeyRow, 3, 1, Screen::kCols - 2, glyph::Blank, attrs::Normal);
  s.text(kKeyRow, 3, line, attrs::Normal);
  s.showCursor(kKeyRow, 3 + int(line.size()) + 1);
}

void append(const char* file, Key k) {
  if (!file) return;
  if (std::FILE* f = std::fopen(file, "a")) {
    std::fprintf(f, "%s\n", keyName(k).c_str());
    std::fclose(f);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* file = argc > 1 ? argv[1] : nullptr;
  std::string throwOn, handOverOn, handOverCommand;
  for (int i = 2; i < argc; ++i) {
    std::string opt = argv[i];
    if (opt == "--throw-on" && i + 1 < argc) {
      throwOn = argv[++i];
    } else if (opt == "--hand-over-on" && i + 2 < argc) {
      handOverOn = argv[++i];
      handOverCommand = argv[++i];
    } else {
      std::fprintf(stderr, "kvt-key-echo: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  try {
    useTerminal();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kvt-key-echo: %s\n", e.what());
    return 1;
  }
  Screen& s = screen();
  drawTestScreen(s);
  for (;;) {
    Key k = console::waitKey();
    echo(s, k);
    append(file, k);
    if (k == keyOf('Q')) break;
    if (!throwOn.empty() && keyName(k) == throwOn) throw std::runtime_error("thrown on " + throwOn);
    if (!handOverOn.empty() && keyName(k) == handOverOn) {
      console::suspend();
      int status = std::system(handOverCommand.c_str());
      (void)status;  // the test looks at what the command did
      console::resume();
    }
  }
  console::install(nullptr);
  return 0;
}
