// The demo office's agenda: some sixty contacts in AGENDA.DAT (people with and
// without companies, every honorific, ZIP codes with and without ZIP+4, several
// keywords and states, two contacts with the same ZIP and last name) and a
// sample form letter with field codes, for the agenda's labels, envelopes and
// letters.
#pragma once

#include <ostream>

#include "runtime/base/status.h"

namespace kvt::admin {

// The name of the sample letter in the office directory.
inline constexpr char kDemoLetter[] = "WELCOME.TXT";

// REQUIRES: AGENDA.DAT exists, empty, in the current directory.
// Adds the contacts in one transaction, writes the letter, and says so on out.
Status fillDemoAgenda(std::ostream& out);

}  // namespace kvt::admin
