// The domain of imported values (see import_domain.h).
#include "tools/admin/import_domain.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "runtime/base/date.h"
#include "shared/records/account.h"
#include "shared/records/patient.h"
#include "shared/records/transact.h"
#include "tools/admin/field_text.h"

namespace kvt::admin {
namespace {

// One rule of rule 2: a text field and its codes ("" is blank), or a number field
// and its range, in the field's stored integer (whole units for all of them).
struct DomainRule {
  const char* file;
  const char* field;
  std::initializer_list<const char*> codes;  // empty: a range rule
  std::int64_t min = 0, max = 0;
  std::int64_t storedMin = min;  // the least a program itself may store (check takes it)
};

constexpr std::int64_t kElevenDigits = 99'999'999'999;
constexpr std::int64_t kThirteenDigits = 9'999'999'999'999;

const std::initializer_list<const char*> kSex = {"M", "F", ""};

// The codes and ranges of every file, as the Parts of the suite give them.
const DomainRule kRules[] = {
    // Money files: the transaction codes, the sexes, and the numbers shown as
    // ###-##-####, (###) ###-####, ZIP codes of five and four digits and insurer
    // codes of three.
    {"ACCOUNT.DAT", "ACCT_ID", {}, 0, kElevenDigits},
    {"ACCOUNT.DAT", "SEX", kSex},
    {"ACCOUNT.DAT", "ZIP", {}, 0, 99'999},
    {"ACCOUNT.DAT", "ZIP4", {}, 0, 9'999},
    {"ACCOUNT.DAT", "PHONE", {}, 0, kElevenDigits},
    {"ACCOUNT.DAT", "INSURANCE1", {}, 0, 999},
    {"ACCOUNT.DAT", "INSURANCE2", {}, 0, 999},
    {"PATIENT.DAT", "SEX", kSex},
    {"PATIENT.DAT", "ACCT_ID", {}, 0, kElevenDigits},
    {"PATIENT.DAT", "PAT_ID", {}, 0, kThirteenDigits},
    {"PATIENT.DAT", "ZIP", {}, 0, 99'999},
    {"PATIENT.DAT", "ZIP4", {}, 0, 9'999},
    {"PATIENT.DAT", "PHON_HOME", {}, 0, kElevenDigits},
    {"PATIENT.DAT", "PHON_WORK", {}, 0, kElevenDigits},
    {"PATIENT.DAT", "PHON_REL", {}, 0, kElevenDigits},
    {"TRANSACT.DAT", "PAT_ID", {}, 0, kThirteenDigits},
    {"TRANSACT.DAT", "ACCT_ID", {}, 0, kElevenDigits},
    {"TRANSACT.DAT", "INS_CODE", {}, 0, 999},
    {"TRANSACT.DAT", "TYPE", {"C", "P", "A"}},
    {"TRANSACT.DAT", "STATUS", {"", "*"}},
    // Doctors, insurance companies.
    {"DOCTOR.DAT", "ZIP", {}, 0, 99'999},
    {"DOCTOR.DAT", "ZIP4", {}, 0, 9'999},
    {"DOCTOR.DAT", "PHONE", {}, 0, kElevenDigits},
    {"INSURCO.DAT", "CODE", {}, 0, 999},
    {"INSURCO.DAT", "ZIP", {}, 0, 99'999},
    {"INSURCO.DAT", "ZIP4", {}, 0, 9'999},
    {"INSURCO.DAT", "PHONE", {}, 0, kElevenDigits},
    {"INSURCO.DAT", "FORM", {"G", "B", "M", ""}},
    // Definition files: the type of service digits (3 and 7 have no entry; it may
    // be left unchosen), the charge of at most five dollar digits, the medication
    // number of four digits (0 is "not numbered yet"), the eight definition lists
    // and the two kinds of superbill line.
    {"PROCED.DAT", "TYPE", {"1", "2", "4", "5", "6", "8", "9", "0", ""}},
    {"PROCED.DAT", "MED_CHRG", {}, 0, 99'999},
    {"MEDICAT.DAT", "CODE", {}, 1, 9'999, 0},  // the form stores a 0 typed over its proposal
    {"DEFINES.DAT", "TYPE", {"B", "G", "M", "C", "H", "A", "U", "E"}},
    {"SBILL.DAT", "TYPE", {"D", "P"}},
    // Contacts: the titles of the contact form's menu, or none.
    {"AGENDA.DAT", "TITLE", {"Mr.", "Mrs.", "Ms.", "Miss", "Dr.", "MD", "DDS", "Fam.", ""}},
    {"AGENDA.DAT", "ZIP", {}, 0, 99'999},
    {"AGENDA.DAT", "ZIP4", {}, 0, 9'999},
    {"AGENDA.DAT", "PHONE1", {}, 0, kElevenDigits},
    {"AGENDA.DAT", "PHONE2", {}, 0, kElevenDigits},
    // Modem settings: a rate of the serial port's table as five digits, ports
    // COM1 to COM4; blank when not set.
    {"COMM.SET",
     "BAUD_RATE",
     {"38400", "19200", "09600", "07200", "04800", "03600", "02400", "02000", "01800", "01200", "00600", "00300",
      "00150", "00110", "00075", "00050", ""}},
    {"COMM.SET", "COM_PORT", {"1", "2", "3", "4", ""}},
};

std::string_view trimmedRight(std::string_view t) {
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t;
}

// "\"C\", \"P\" or \"A\"", the codes in their order, "" as blank.
std::string listed(std::initializer_list<const char*> codes) {
  std::string s;
  std::size_t i = 0;
  for (const char* c : codes) {
    s += i == 0 ? "" : i + 1 == codes.size() ? " or " : ", ";
    s += *c == '\0' ? std::string("blank") : "\"" + std::string(c) + "\"";
    ++i;
  }
  return s;
}

void checkRule(std::vector<std::string>& out, const DomainRule& r, const FieldDesc& f, const void* rec, bool stored) {
  if (r.codes.size() == 0) {
    const std::int64_t v = f.getInt(rec), min = stored ? std::min(r.min, r.storedMin) : r.min;
    if (v < min || v > r.max)
      out.push_back(f.name + ": " + std::to_string(v) + " is outside " + std::to_string(min) + " to " +
                    std::to_string(r.max));
    return;
  }
  const std::string_view value = trimmedRight(f.getText(rec));
  for (const char* c : r.codes)
    if (value == c) return;
  out.push_back(f.name + ": \"" + escapeBytes(value) + "\" is not " + listed(r.codes));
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

bool hasDomainRules(const Layout& l) {
  for (const DomainRule& r : kRules)
    if (l.fileName == r.file) return true;
  return false;
}

std::vector<std::string> recordDomainProblems(const Layout& l, const void* rec, bool stored) {
  std::vector<std::string> out;
  if (stored)
    for (const FieldDesc& f : l.fields) {
      std::string reason;
      const Date d = static_cast<Date>(f.getInt(rec));
      if (f.kind == FieldKind::Date && d != 0 && !dateInDomain(d, isoDate(d), &reason))
        out.push_back(f.name + ": " + reason);
    }
  for (const DomainRule& r : kRules) {
    if (l.fileName != r.file) continue;
    const int at = l.fieldIndex(r.field);
    if (at >= 0) checkRule(out, r, l.fields[static_cast<std::size_t>(at)], rec, stored);
  }
  if (&l == &Transact::layout()) {
    const Transact& t = *static_cast<const Transact*>(rec);
    checkOwnAccount(out, "PAT_ID", t.PAT_ID.raw(), t.ACCT_ID.raw());
  } else if (&l == &Patient::layout()) {
    const Patient& p = *static_cast<const Patient*>(rec);
    checkOwnAccount(out, "PAT_ID", p.PAT_ID.raw(), p.ACCT_ID.raw());
  }
  return out;
}

}  // namespace kvt::admin
