// The account's lines as the printouts and the ledger card show them: the name
// line and the city line. The frame every printout prints in (letterhead,
// control strings, page top, the printing step) is shared/print_frame.h.
#pragma once

#include <string>

#include "shared/records/account.h"

namespace kvt::acc {

// "LAST, FIRST" in 30, the last name without its trailing blanks.
std::string nameLine(const Account& a);
// "CITY, ST 12345-6789" in `width` (33 printed), the city without its trailing blanks.
std::string cityLine(const Account& a, int width = 33);

}  // namespace kvt::acc
