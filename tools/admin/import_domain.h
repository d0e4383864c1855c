// What an import takes beyond what a field can hold: the domain of each value as
// the programs and kvt-admin check read it. A row outside it is refused, with its
// line, like any other bad row, and so nothing of the file is kept. kvt-admin
// check holds the records of the files against the same rules.
//
// Rules:
//  1. A date given (not empty) lies from 1 January 1900 to 31 December 2099; a day
//     number outside, or a date such as 1800-12-28 that would be stored as "no
//     date", is refused.
//  2. A coded field holds one of its codes, as the programs compare them: exactly,
//     letter case included ("d" is no superbill line type: the superbill's key
//     sorts it after every "P" and its printing skips it). The codes, and the
//     ranges of the numbers that the screens show in fewer digits than the field
//     holds or that are never negative, are one table (import_domain.cc), for
//     every data and settings file.
//  3. A patient's number and a transaction's patient number are their account's:
//     PAT:PAT_ID div 10 is PAT:ACCT_ID, TRA:PAT_ID div 10 is TRA:ACCT_ID.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/base/types.h"
#include "runtime/store/layout.h"

namespace kvt::admin {

// Rule 1 for the value a non-empty date text was read as; the reason when not.
bool dateInDomain(Date d, std::string_view text, std::string* reason);

// Rules 1 to 3 for a record of layout l: one text per value refused, each
// naming its field as the CSV header does ("TYPE: \"Z\" is not \"C\", \"P\" or \"A\"").
// stored: the record as a file holds it (kvt-admin check): its dates are held to
// rule 1 too (an import reads them first), and a value that a program itself
// writes is taken (a medication numbered 0, which an import refuses).
std::vector<std::string> recordDomainProblems(const Layout& l, const void* rec, bool stored = false);

// Whether the table holds a rule for a field of l (kvt-admin check reads such files).
bool hasDomainRules(const Layout& l);

}  // namespace kvt::admin
