// What the visits table, the charge form and the superbill entry share: the
// patient's account, the accepted dates, the free transaction numbers of a
// patient's day, the superbill charge's text.
#include <array>
#include <string>

#include "accounts/accounts.h"
#include "patients/patients.h"
#include "patients/visits.h"
#include "shared/books.h"
#include "shared/look.h"

namespace kvt::pat {
namespace {

bool isCharge(const Str<1>& type) { return type == "C" || type == "c"; }

}  // namespace

bool chargeDateAccepted(Date d) { return acc::paymentDateAccepted(d); }

namespace {

// Which numbers 1 to 9 the patient's charges of the day have, but the record self.
std::array<bool, 10> takenNumbers(Decimal<13, 0> patient, Date date, RecPtr self) {
  const Transact kept = TRA;
  std::array<bool, 10> taken{};
  TRANSACT_DAT.clear();
  TRA.PAT_ID = patient;
  TRA.DATE = date;
  // The key alone: patient, date, number, type; a damaged entry is passed.
  (void)TRANSACT_DAT.scanKey(TRA_PAT_KEY, [&](RecPtr p) {
    if (TRA.PAT_ID != patient || TRA.DATE != date) return false;
    if (p != self && isCharge(TRA.TYPE) && TRA.TRAN >= 1 && TRA.TRAN <= 9) taken[TRA.TRAN] = true;
    return true;
  });
  TRA = kept;
  return taken;
}

}  // namespace

bool readAccountOf(Decimal<11, 0> account) {
  ACCOUNT_DAT.clear();
  ACC.ACCT_ID = account;
  Status st = ACCOUNT_DAT.get(ACC_ACCT_KEY);
  if (st) return true;
  if (st.isNotFound()) look::notice("Account " + accountNumberText(account) + " is not on file - Press any key");
  else look::notice(st.text() + " - Press any key");
  return false;
}

std::vector<Byte> freeNumbers(Decimal<13, 0> patient, Date date) {
  const std::array<bool, 10> taken = takenNumbers(patient, date, 0);
  std::vector<Byte> free;
  for (int n = 1; n <= 9; ++n)
    if (!taken[n]) free.push_back(Byte(n));
  return free;
}

Byte firstFreeNumber(Decimal<13, 0> patient, Date date, RecPtr self, Byte from) {
  const std::array<bool, 10> taken = takenNumbers(patient, date, self);
  if (from < 1 || from > 9) from = 1;
  for (int i = 0; i < 9; ++i) {
    const int n = (from - 1 + i) % 9 + 1;
    if (!taken[n]) return Byte(n);
  }
  return 0;
}

std::string superbillDescription(std::string_view shortName, const std::vector<std::string>& diagnoses) {
  constexpr std::size_t kWidth = 40;
  while (!shortName.empty() && shortName.back() == ' ') shortName.remove_suffix(1);
  std::string text(shortName.substr(0, kWidth));
  if (diagnoses.empty()) return text;
  const std::string head = text + " Dx";
  std::vector<std::string> in;
  auto joined = [&] {
    std::string s = head;
    for (const std::string& d : in) s += " " + d;
    return s;
  };
  bool leftOut = false;
  for (const std::string& d : diagnoses) {
    in.push_back(d);
    if (joined().size() > kWidth) {
      in.pop_back();
      leftOut = true;
      break;
    }
  }
  if (!leftOut) return joined();
  // Room for the " +" that says more were ticked.
  while (!in.empty() && joined().size() + 2 > kWidth) in.pop_back();
  std::string s = joined() + " +";
  if (s.size() > kWidth) s = text.substr(0, kWidth - 2) + " +";
  return s;
}

}  // namespace kvt::pat
