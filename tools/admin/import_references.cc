// The references of imported rows (see import_references.h).
#include "tools/admin/import_references.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/store/store.h"
#include "shared/records/account.h"
#include "shared/records/doctor.h"
#include "shared/records/insurco.h"
#include "shared/records/patient.h"
#include "shared/records/transact.h"

namespace kvt::admin {
namespace {

// The numbers a key of a file holds, read from the key alone. from: the buffer
// set to the least value of the key, so that the scan starts at its first entry;
// value: the number of the key's field in the buffer. A missing file holds none.
template <class R, class Value>
Status readNumbers(R& buffer, KeyId<R> key, Value value, std::vector<std::int64_t>* out) {
  RecordFile file(buffer);
  Status s = file.openReadOnly();
  if (s.isFileNotFound()) return Status::OK();
  if (s) {
    const std::int64_t records = file.records();
    if (records > 0) out->reserve(static_cast<std::size_t>(records));
    s = file.scanKey(key, [&](RecPtr) {
      out->push_back(value());
      return true;
    });
  }
  file.close();
  std::sort(out->begin(), out->end());  // in key order already: a check, nearly free
  if (s) return s;
  const std::string& text = s.text();
  return text.find(R::layout().fileName) == std::string::npos ? Status(s.code(), R::layout().fileName + ": " + text)
                                                              : s;
}

// The referenced numbers of one kind, sorted, eight
// bytes each, with the last one found: the rows of a CSV often name one account
// or patient several times in a row.
class NumberSet {
 public:
  std::vector<std::int64_t> numbers;
  bool has(std::int64_t v) const {
    if (known_ && v == last_) return true;
    if (!std::binary_search(numbers.begin(), numbers.end(), v)) return false;
    last_ = v;
    known_ = true;
    return true;
  }

 private:
  mutable std::int64_t last_ = 0;
  mutable bool known_ = false;
};

}  // namespace

struct ImportReferences::Impl {
  NumberSet accounts, patients;
  std::array<bool, 256> doctors{};  // by DOC:REC_ID, a byte
  std::vector<bool> insurers;       // by INS:CODE less SHRT_MIN
  static constexpr int kShortLeast = -32768;
};

bool ImportReferences::covers(const Layout& target) {
  return &target == &Patient::layout() || &target == &Transact::layout();
}

ImportReferences::ImportReferences(const Layout& target) : target_(target), impl_(std::make_unique<Impl>()) {}

ImportReferences::~ImportReferences() = default;

Status ImportReferences::begin() {
  Impl& m = *impl_;
  Account ACC;
  ACC.ACCT_ID = Decimal<11, 0>::fromRaw(-Decimal<11, 0>::kMaxRaw);
  if (Status s = readNumbers(
          ACC, ACC_ACCT_KEY, [&] { return ACC.ACCT_ID.raw(); }, &m.accounts.numbers);
      !s)
    return s;
  if (&target_ != &Transact::layout()) return Status::OK();
  Patient PAT;
  PAT.PAT_ID = Decimal<13, 0>::fromRaw(-Decimal<13, 0>::kMaxRaw);
  if (Status s = readNumbers(
          PAT, PAT_PAT_KEY, [&] { return PAT.PAT_ID.raw(); }, &m.patients.numbers);
      !s)
    return s;
  std::vector<std::int64_t> numbers;
  Doctor DOC;
  DOC.REC_ID = 0;
  if (Status s = readNumbers(
          DOC, DOC_REC_KEY, [&] { return std::int64_t{DOC.REC_ID}; }, &numbers);
      !s)
    return s;
  for (std::int64_t d : numbers) m.doctors[static_cast<std::size_t>(d)] = true;
  numbers.clear();
  InsuranceCo INS;
  INS.CODE = static_cast<Short>(Impl::kShortLeast);
  if (Status s = readNumbers(
          INS, INS_CODE_KEY, [&] { return std::int64_t{INS.CODE}; }, &numbers);
      !s)
    return s;
  m.insurers.assign(65536, false);
  for (std::int64_t c : numbers) m.insurers[static_cast<std::size_t>(c - Impl::kShortLeast)] = true;
  return Status::OK();
}

std::vector<std::string> ImportReferences::problems(const void* record) const {
  const Impl& m = *impl_;
  std::vector<std::string> out;
  auto missing = [&](const char* field, std::int64_t value, const char* what, const char* file) {
    out.push_back(std::string(field) + " " + std::to_string(value) + ": no such " + what + " in " + file);
  };
  if (&target_ == &Patient::layout()) {
    const Patient& p = *static_cast<const Patient*>(record);
    if (!m.accounts.has(p.ACCT_ID.raw())) missing("ACCT_ID", p.ACCT_ID.raw(), "account", "ACCOUNT.DAT");
    return out;
  }
  const Transact& t = *static_cast<const Transact*>(record);
  // The guarantor's own number (member 0) is the account's: the payments the
  // accounts program enters carry it without a patient record.
  const bool guarantor = t.PAT_ID.raw() == t.ACCT_ID.raw() * 10;
  if (!guarantor && !m.patients.has(t.PAT_ID.raw())) missing("PAT_ID", t.PAT_ID.raw(), "patient", "PATIENT.DAT");
  if (!m.accounts.has(t.ACCT_ID.raw())) missing("ACCT_ID", t.ACCT_ID.raw(), "account", "ACCOUNT.DAT");
  if (!m.doctors[t.DOC_ID]) missing("DOC_ID", t.DOC_ID, "doctor", "DOCTOR.DAT");
  if (t.INS_CODE != 0 && !m.insurers[static_cast<std::size_t>(t.INS_CODE - Impl::kShortLeast)])
    missing("INS_CODE", t.INS_CODE, "insurance company", "INSURCO.DAT");
  return out;
}

}  // namespace kvt::admin
