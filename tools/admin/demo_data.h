// The demo office of kvt-admin demo: a small family practice with three doctors,
// insurance companies, invoice messages, about forty guarantor accounts with their
// patients, a year of charges, payments and adjustments (the older ones billed, the
// last weeks' still pending), the journal entries of the billed ones, and the
// settings files (letterhead, ESC/P printer control strings, modem settings).
//
// The office is the same on every run but for its dates: a fixed random seed makes
// it as of a fixed day, and its dates then move to the day it is made for. Its
// activity ends on the base day, the last office day before today: a year of billed
// charges and payments, the last weeks' still pending, appointments ahead. Office
// days (Monday to Friday) move to office days the same count of office days from
// the base, so every weekday rule and every order holds; birth dates move by the
// days the base moved. Totals, journal entries and visit dates are derived from the
// billed transactions through the money rules of shared/books.h, so the books agree.
#pragma once

#include "runtime/base/status.h"
#include "runtime/base/types.h"

namespace kvt::admin {

// The last day of the activity of a demo made on `today`: yesterday, or the Friday
// before when yesterday is a Saturday or a Sunday. Appointments lie after it.
Date demoBaseDate(Date today);

// The days a demo can be made for: its birth dates and appointments stay within
// the dates an import takes.
Date demoFirstDay();  // 1 January 2000
Date demoLastDay();   // 31 December 2098

struct DemoCounts {
  int doctors = 0, companies = 0, messages = 0;
  int accounts = 0, patients = 0, transactions = 0, journalEntries = 0;
};

// REQUIRES: every data and settings file exists, empty, in the current directory;
// today within demoFirstDay()..demoLastDay().
// Writes the data files' records of the demo made on `today` in one transaction
// (all or nothing), then the settings records.
Status fillDemoOffice(Date today, DemoCounts* counts);

}  // namespace kvt::admin
