// PRNREADY: the printer's status through the printer sink (printer.h), which
// answers paper out, busy, time-out and I/O error for a device, and whether a
// file can be written or a spooler started.
#include "shared/prnready.h"

#include <optional>

#include "runtime/print/printer.h"
#include "runtime/screen/accept.h"
#include "runtime/screen/console.h"
#include "runtime/screen/restart.h"
#include "runtime/screen/window.h"

namespace kvt {

std::uint8_t PRNREADY() {
  screen().hideCursor();
  std::uint8_t result = 1;
  bool firstTime = true;
  std::optional<Window> window;
  Fields fields;
  int choice = 0;
  for (;;) {
    if (printer::status().ready()) return result;
    if (firstTime) {
      window.emplace(24, 1, 1, 80, attrs::Message);
      screen().text(24, 19, "Printer NOT Ready   ...", attrs::Message);
      screen().put(24, 52, glyph::ArrowLeft, attrs::Message);
      screen().put(24, 54, glyph::ArrowRight, attrs::Message);
      const Attr item{Color::White, Color::Black};
      choice = fields.menu({{24, 45, "Retry", 'R', ""}, {24, 57, "Cancel", 'C', ""}}, item, attrs::Highlight);
      fields.showAll();
    }
    console::beep();
    fields.select(choice);
    fields.accept();
    if (fields.choice(choice) == 2) {
      result = 0;
      restart();
    }
    firstTime = false;
  }
}

}  // namespace kvt
