// The number rules of the dialing: how DIAL_PHONE is shown in the "Dialing"
// message and what follows "ATDT". Texts are 20 characters, blank padded, as
// the dialing procedure's own variable.
//
//  1. The number's digits, left-aligned, without leading zeros.
//  2. Local: when its first 3 characters equal the area code and it is longer
//     than 7 characters, it becomes characters 4 to 6, "-", 7 to 10.
//  3. Then long distance: when it is longer than 9 characters, it becomes
//     "1 (", characters 1 to 3, ") ", 4 to 6, "-", 7 to 10. An eleventh digit
//     is not dialled.
//  4. Dialled: the dial prefix without trailing blanks, then the shown number.
#pragma once

#include "runtime/base/types.h"

namespace kvt::agd {

Str<20> numberShown(const Decimal<11, 0>& phone, const Str<3>& areaCode);
Str<20> numberDialled(const Str<3>& prefix, const Str<20>& shown);

}  // namespace kvt::agd
