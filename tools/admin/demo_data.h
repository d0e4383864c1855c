// The demo office of kvt-admin demo: a small family practice with three doctors,
// insurance companies, invoice messages, about forty guarantor accounts with their
// patients, a year of charges, payments and adjustments (the older ones billed, the
// last weeks' still pending), the journal entries of the billed ones, and the
// settings files (letterhead, ESC/P printer control strings, modem settings).
//
// The office is the same on every run: a fixed random seed and dates counted from
// a fixed base date. Totals, journal entries and visit dates are derived from the
// billed transactions through the money rules of shared/books.h, so the books agree.
#pragma once

#include "runtime/base/status.h"
#include "runtime/base/types.h"

namespace kvt::admin {

// The last day of the demo's transactions; appointments lie after it.
Date demoBaseDate();

struct DemoCounts {
  int doctors = 0, companies = 0, messages = 0;
  int accounts = 0, patients = 0, transactions = 0, journalEntries = 0;
};

// REQUIRES: every data and settings file exists, empty, in the current directory.
// Writes the data files' records in one transaction (all or nothing), then the
// settings records.
Status fillDemoOffice(DemoCounts* counts);

}  // namespace kvt::admin
