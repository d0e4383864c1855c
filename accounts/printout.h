// What the payment receipt and the printed ledger card have alike: the settings
// records they print with, the letterhead, the account's name and city lines,
// and how a failed printout is told.
#pragma once

#include <string>
#include <string_view>

#include "runtime/printer.h"
#include "runtime/report.h"
#include "runtime/types.h"
#include "shared/records/account.h"
#include "shared/records/print_set.h"

namespace kvt::acc {

// The control strings of the printer, as read by readPrintSettings.
const PrintSet::CodeGroup& codes();

// Record 1 of PRINT.SET into PRINT, and of LOGO.SET into LOGO. A missing file
// or record leaves the buffer blank: every control string then prints as five
// blanks and the letterhead as blank lines.
void readPrintSettings();
void readLetterhead();

// Where the top of a page header puts its items (positions from 1).
struct PageTop {
  int ruleBlanks, ruleLength;  // line 6: the blanks before the rule of underscores
  int datePos, pagePos;        // line 8: the date printed and "Page" with the number
  int titlePos;                // line 10: the title in wide bold
  std::string_view title;
};
// Lines 1 to 12 of both page headers: the cyan ribbon; the letterhead lines
// from position 8, bold, centred in 68 without their trailing blanks; the rule
// after the 12-characters-per-inch string; the date and the page number; the
// title between wide and bold on and off; two blank lines.
Report::Section pageTop(const PageTop& top, Date printed, int page);

// "LAST, FIRST" in 30, the last name without its trailing blanks.
std::string nameLine(const Account& a);
// "CITY, ST 12345-6789" in `width` (33 printed), the city without its trailing blanks.
std::string cityLine(const Account& a, int width = 33);
// A date as printed: "Dec 22,2026".
std::string printedDate(Date d);

// A printout that failed part-way: its reason on row 24 until a key is pressed.
void tellPrintFailure(const printer::Error& e);

}  // namespace kvt::acc
