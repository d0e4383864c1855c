// The domain of imported values (see import_domain.h).
#include "tools/admin/import_domain.h"

#include <initializer_list>

#include "runtime/date.h"
#include "shared/records/account.h"
#include "shared/records/patient.h"
#include "shared/records/transact.h"
#include "tools/admin/field_text.h"

namespace kvt::admin {
namespace {

// A one-character code against its list; blank is one of the codes when listed.
void checkCode(std::vector<std::string>& out, const char* field, std::string_view value,
               std::initializer_list<const char*> codes, const char* listed) {
  // Whole texts are compared, case included: "m" does not match "M".
  for (const char* c : codes)
    if (value == c) return;
  out.push_back(std::string(field) + ": \"" + escapeBytes(value) + "\" is not " + listed);
}

void checkOwnAccount(std::vector<std::string>& out, const char* field, std::int64_t patId, std::int64_t acctId) {
  // The division drops the last digit of the patient's number: 1234 belongs to account 123, and
  // 1240 to account 124.
  if (patId / 10 == acctId) return;
  out.push_back(std::string(field) + ": " + std::to_string(patId) + " is not a patient of account " +
                std::to_string(acctId) + " (ACCT_ID)");
}

}  // namespace

bool dateInDomain(Date d, std::string_view text, std::string* reason) {
  // Worked out once, at the first call; both end days belong to the domain.
  static const Date first = *dayNumber(1900, 1, 1), last = *dayNumber(2099, 12, 31);
  if (d >= first && d <= last) return true;
  *reason = escapeBytes(text) + " is outside 1900-01-01 to 2099-12-31";
  return false;
}

// The importer calls this only after every field of the row was accepted, because the number check
// needs two fields and the columns come in any order.
std::vector<std::string> recordDomainProblems(const Layout& l, const void* rec) {
  std::vector<std::string> out;
  // Layouts are told apart by address, and the cast of rec relies on it: rec must be a record of
  // this very layout. A layout without a branch here gets an empty list and so passes.
  if (&l == &Transact::layout()) {
    const Transact& t = *static_cast<const Transact*>(rec);
    // No check stops the next one, so a single transaction can bring three texts.
    checkCode(out, "TYPE", t.TYPE.view(), {"C", "P", "A"}, "\"C\", \"P\" or \"A\"");
    checkCode(out, "STATUS", t.STATUS.view(), {" ", "*"}, "blank or \"*\"");
    checkOwnAccount(out, "PAT_ID", t.PAT_ID.raw(), t.ACCT_ID.raw());
  } else if (&l == &Patient::layout()) {
    const Patient& p = *static_cast<const Patient*>(rec);
    checkCode(out, "SEX", p.SEX.view(), {" ", "M", "F"}, "\"M\", \"F\" or blank");
    checkOwnAccount(out, "PAT_ID", p.PAT_ID.raw(), p.ACCT_ID.raw());
  } else if (&l == &Account::layout()) {
    const Account& a = *static_cast<const Account*>(rec);
    checkCode(out, "SEX", a.SEX.view(), {" ", "M", "F"}, "\"M\", \"F\" or blank");
  }
  return out;
}

}  // namespace kvt::admin
