// What the payment receipt and the printed ledger card have alike: the settings
// records they print with, the letterhead, the account's name and city lines,
// and how a failed printout is told.
#pragma once

#include <string>

#include "runtime/printer.h"
#include "runtime/report.h"
#include "runtime/types.h"
#include "shared/records/account.h"

namespace kvt::acc {

// Record 1 of PRINT.SET into PRINT, and of LOGO.SET into LOGO. A missing file
// or record leaves the buffer blank: every control string then prints as five
// blanks and the letterhead as blank lines.
void readPrintSettings();
void readLetterhead();

// Lines 2 to 5 of both page headers: from position 8 the bold control string,
// the letterhead line (without its trailing blanks) centred in 68, bold off.
Report::Section letterhead();

// "LAST, FIRST" in 30, the last name without its trailing blanks.
std::string nameLine(const Account& a);
// "CITY, ST 12345-6789" in 33, the city without its trailing blanks.
std::string cityLine(const Account& a);
// A date as printed: "Dec 22,2026".
std::string printedDate(Date d);

// A printout that failed part-way: its reason on row 24 until a key is pressed.
void tellPrintFailure(const printer::Error& e);

}  // namespace kvt::acc
