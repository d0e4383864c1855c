// The billing monkey's office between runs. Billing uses its work up: after an
// F5 nothing is pending, and the next run would only say "NO PENDING ACCOUNTS"
// and leave. So before each run the pending charges and payments that the
// office's other stations (the payment form, the invoicing) would have entered
// meanwhile are put back. Billed transactions stay on file for good, and billing
// all reads the whole of TRANSACT.DAT, so a file that grew past
// kFullTransactions is checked (the books must agree) and the demo office made
// again, to keep the monkey's pace.
#pragma once

#include <string>

namespace kvt::monkey {

inline constexpr int kFewPendingPatients = 2, kManyPendingPatients = 17;
inline constexpr long kFullTransactions = 600;

// In the office (the current directory), before a run of the billing program:
//  1. When TRANSACT.DAT holds more than kFullTransactions records: `kvt-admin
//     check` of this build must pass (else its report is returned); then the
//     office's files are removed and `kvt-admin demo .` makes the office again.
//  2. When TRANSACT.DAT holds no pending transaction: a pending charge and a
//     pending payment for each of the first few patients of PATIENT.DAT (record
//     order): kFewPendingPatients, or kManyPendingPatients (more than two pages
//     of the pending table) about one time in five; dated today (by the clock)
//     or some days back. Which, and how far back, follow the size of
//     TRANSACT.DAT, the amounts and doctors the patient's place, so the office
//     is the same on every run with the same keys. Nothing is billed here.
// Returns "" when the office is ready, or what went wrong.
std::string prepareBillingRun();

}  // namespace kvt::monkey
