// The print frame: what every printout of the suite has around its own lines.
// The letterhead and the printer's control strings (read by value from the
// settings files), the top of a page header with the letterhead, the printed
// date, and the one step that checks the printer, prints and tells a failure.
// A printing procedure composes its lines; the frame does the rest:
//
//   printOut(printer::Kind::Ledger, [&](PrintJob& job) {
//     const PrintSettings settings = readPrintSettings(PRINT_SET, LOGO_SET);
//     Report& report = job.open(42);
//     report.setHeader([settings](int page) { return pageTop(settings, kTop, today, page); });
//     report.print(...);
//   });
//
// Rules of printOut (a printing procedure may rely on each of them):
//  1. It first checks the printer (PRNREADY, prnready.h). A Cancel there unwinds
//     to the restart point: compose does not run and nothing is sent.
//  2. compose then runs with the screen as the procedure left it. It may look
//     things up, open windows, tell the user something and return without
//     opening the printout: then nothing is sent to the printer.
//  3. job.open() opens the printout: a report (report.h) on the program's
//     printer (printer::current()), as a printout of the kind printOut was
//     given (a PDF's pages and file name follow it, printer.h). After compose returns, an opened report is
//     closed: its footer ends the last page and the printer's job ends. The
//     close may compose a page (one with no detail, report.h rule 4), so the
//     header and footer composers hold copies, not references to compose's locals.
//  4. A printer::Error from the open, a print or the close ends the printout
//     (what was sent stays sent): its reason is told on row 24 as
//     "<reason> - Press any key" until a key is pressed, and printOut returns
//     normally. Every other exception (the restart point, a failed lookup)
//     passes through; the report is then closed by its destructor.
//  5. Keys typed while the printout was made and not read by it (a printout
//     that can be stopped reads one before each record) are dropped when it
//     ends, before a failure is told: they were meant for the printout, and the
//     screen it returns to never acts on them seconds later.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "runtime/base/types.h"
#include "runtime/print/printer.h"
#include "runtime/print/report.h"
#include "runtime/screen/window.h"
#include "runtime/store/store.h"
#include "shared/records/logo_set.h"
#include "shared/records/print_set.h"

namespace kvt {

// Copies of record 1 of PRINT.SET (the control strings) and of LOGO.SET (the
// letterhead). A missing file or record gives a blank record: every control
// string then prints as five blanks and the letterhead as blank lines.
struct PrintSettings {
  PrintSet::CodeGroup codes;
  LogoSet letterhead;
};

// Reads record 1 of each file through its record buffer (which then holds it,
// or is cleared when there is none) and returns the copies. A LOGO.SET that is
// not open is opened first (with the owner password of the platform setting);
// when that password does not open it, the first such read of the program's
// run tells so on row 24 until a key is pressed, and the letterhead is blank.
// REQUIRES: printSet is a PRINT.SET file and logoSet a LOGO.SET file (their layouts).
PrintSettings readPrintSettings(RecordFile& printSet, RecordFile& logoSet);

// Where the top of a page header puts its items (positions from 1).
struct PageTop {
  int ruleBlanks, ruleLength;  // line 6: the blanks before the rule of underscores
  int datePos, pagePos;        // line 8: the date printed and "Page" with the number
  int titlePos;                // line 10: the title in wide bold
  std::string_view title;
};

// Lines 1 to 12 of a page header: the cyan ribbon; the four letterhead lines
// from position 8, bold, centred in 68 without their trailing blanks; the rule
// after the 12-characters-per-inch string; the date and the page number; the
// title between wide and bold on and off; two blank lines.
Report::Section pageTop(const PrintSettings& settings, const PageTop& top, Date printed, int page);

// A date as printed: "Dec 22,2026".
std::string printedDate(Date d);

// A printout in progress, handed to the composing function of printOut.
class PrintJob {
 public:
  // Opens the printout on the program's printer (rule 3); throws printer::Error
  // when the printer cannot take it. REQUIRES: not opened before in this job.
  Report& open(int declaredLength, std::string lineEnd = "\r\n");
  bool opened() const { return report_.has_value(); }

 private:
  friend void printOut(printer::Kind kind, const std::function<void(PrintJob&)>& compose);
  explicit PrintJob(printer::Kind kind) : kind_(kind) {}
  printer::Kind kind_;
  std::optional<Report> report_;
};

// The notice on row 24 while a printout is made: "Sorting Data" at column 3,
// blinking dots at 16, "Esc" at 71 and "Stop" at 75, yellow on black. It is
// shown at once (console::present), before the work it announces; the row
// comes back as it was when the window goes.
Window sortingDataWindow();

// Checks the printer, composes and prints a printout of the kind given, tells a
// failure (rules 1 to 4).
void printOut(printer::Kind kind, const std::function<void(PrintJob&)>& compose);

}  // namespace kvt
