// The agenda program's dialing: the two program-wide inputs of COMM1, the modem
// settings file it reads, and COMM1 itself, which dials a contact's telephone
// number through a Hayes-compatible modem on a serial port (serial/comm.h).
//
// What a caller sets (F4 and F6 of the contact table and of the contact form):
//   DIAL_PHONE  the number to dial, a copy of CLT:PHONE1 or CLT:PHONE2;
//   DIAL_NAME   the contact's name as the "Dialing NAME at: NUMBER" message
//               shows it (table F4: last name without trailing blanks, ", ",
//               first name; the other three: first name without trailing
//               blanks, " ", last name);
// then it calls COMM1() - only when dialable(DIAL_PHONE): a number whose text
// is shorter than 3 characters (empty or zero) is never dialled.
//
// COMM1's contract:
//  1. COMM.SET (shared/records/comm_set.h) is read afresh before every dial,
//     opened again when closed, and closed when COMM1 returns. The port is
//     COM_PORT - 1, the rate BAUD_RATE; blank or wrong settings are passed on
//     to the serial routines as they are (which then do nothing).
//  2. COMM.SET without settings (missing, empty or all blank), or a port whose
//     device cannot be opened or set up, is told on row 24 with the reason and
//     the device, and COMM1 returns after a key; nothing is sent then.
//  3. Otherwise: " Press any key to Dial " on row 24; each key dials, showing
//     "Dialing NAME at: NUMBER" centred on row 24 and sending "ATDT" with the
//     dial prefix and the number (dial_number.h); it waits for the modem's
//     answer (a "CONNECT" for at most 10 s, then a line end for at most 1 s),
//     not looking at it. Esc dials once more, then hangs up ("+++", "ATH0")
//     and returns. The port is armed only while COMM1 runs; row 24 comes back
//     as it was.
#pragma once

#include "runtime/base/status.h"
#include "runtime/base/types.h"
#include "runtime/store/bytefile.h"

namespace kvt::agd {

inline Decimal<11, 0> DIAL_PHONE;
inline Str<30> DIAL_NAME;

// COMM.SET: opened at start-up by the program frame.
inline ByteFile COMM_SET;
// The frame's step: COMM.SET opened, created empty first when it is missing.
Status openCommSet();

bool dialable(const Decimal<11, 0>& phone);

void COMM1();

}  // namespace kvt::agd
