// BIL_LPT, the superbill printout (F4 "Print Sample" of the superbill list).
//
// Contract (what the caller may rely on):
//  1. PRNREADY comes first: a Cancel there unwinds to the restart point and
//     nothing is sent to the printer.
//  2. The printout is one report on the program's printer (printer::current()),
//     not paged: the header block, the diagnosis title when there are diagnosis
//     lines, the check-box lines of SBILL.DAT in BIL:SUPER_KEY order (four to a
//     line, diagnoses first), the procedure heading before the first procedure
//     line, the closing block and the footer block. Every block is sent as its
//     bytes, control strings of PRINT.SET included, with no line end added.
//  3. No line of four empty diagnosis boxes is ever printed: a diagnosis line
//     goes out only when a diagnosis waits for it.
//  4. A missing or empty PRINT.SET prints five blanks for each control string;
//     a missing or empty LOGO.SET prints blank letterhead lines.
//  5. While it prints, the "Sorting Data" window stands on row 24; it is gone
//     when BIL_LPT returns. No key is read.
//  6. Nothing is written to any file. The SBILL.DAT buffer holds the last line
//     read; the letterhead lines of the LOGO.SET buffer are left centred.
//  7. A printer failure is told on row 24 (shared/print_frame.h rule 4).
// REQUIRES: SBILL.DAT is open. PRINT.SET and LOGO.SET may be closed (then read
// as empty).
#pragma once

#include "definitions/definitions.h"
