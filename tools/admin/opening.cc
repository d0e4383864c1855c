// OPENING.DAT, prefix OPN, and what writes and reads it (see opening.h).
#include "tools/admin/opening.h"

#include <unistd.h>

#include <string>

#include "runtime/base/clock.h"
#include "shared/records/account.h"

namespace kvt::admin {

// Keeps the totals that imported accounts bring along in a side file, one record per account.
// prepare() must come first: it opens the file and sets used_, without which file() gives nullptr
// and added() stores nothing. added() fills the shared buffer OPN and adds it as a record, and
// finish() closes the file and clears the flags. readOpenings() stands apart from that sequence
// and loads the records into a map.
const Layout& Opening::layout() {
  static const Layout L = layoutOf<Opening>("OPENING.DAT", "OPN", 26)
                              .field(KVT_FIELD(Opening, ACC_PTR))
                              .field(KVT_FIELD(Opening, ACCT_ID))
                              .field(KVT_FIELD(Opening, CHARGES))
                              .field(KVT_FIELD(Opening, PAYMENTS))
                              .field(KVT_DATE(Opening, IMPORTED))
                              .key("PTR_KEY", {"ACC_PTR"}, KeyRule::Unique)
                              .build();
  return L;
}

Status readOpenings(std::unordered_map<RecPtr, Opening>* out, bool readOnly) {
  out->clear();
  Opening OPN;
  RecordFile file(OPN);
  Status s = readOnly ? file.openReadOnly() : file.open();
  if (s.code() == kFileNotFound) return Status::OK();
  if (!s) return s;
  RecordFile::ReadScope scope(file);
  file.setPhysical();
  for (;;) {
    s = file.next();
    if (s.code() == kEndOfFile) return Status::OK();
    if (!s) return s;
    (*out)[OPN.ACC_PTR] = OPN;
  }
}

namespace {

bool hasTotals(const Account& a) { return a.CHARGES.raw() != 0 || a.PAYMENTS.raw() != 0; }

}  // namespace

Status OpeningImport::prepare(const Layout& target) {
  // Layouts are compared by address, so the caller must pass the very object that
  // Account::layout() returns; an equal copy would be passed over.
  if (&target != &Account::layout()) return Status::OK();
  Status s = file_.open();
  if (s.isFileNotFound()) {
    s = file_.create();
    // Set only when this call made the file, so finish() never unlinks one that was there before.
    created_ = static_cast<bool>(s);
  }
  used_ = static_cast<bool>(s);
  return s;
}

Status OpeningImport::added(RecPtr p, const void* account) {
  const Account& a = *static_cast<const Account*>(account);
  if (!used_ || !hasTotals(a)) return Status::OK();
  file_.clear();
  OPN.ACC_PTR = p;
  OPN.ACCT_ID = a.ACCT_ID;
  OPN.CHARGES = a.CHARGES;
  OPN.PAYMENTS = a.PAYMENTS;
  OPN.IMPORTED = clock::today();
  Status s = file_.add();
  if (s) ++kept_;
  return s;
}

void OpeningImport::finish(bool imported) {
  file_.close();
  // A failed import counts as having kept nothing, whatever added() had counted, so a file made
  // for it is removed below.
  if (!imported) kept_ = 0;
  if (kept_ == 0) {
    if (created_) {
      ::unlink(Opening::layout().fileName.c_str());
      ::unlink((Opening::layout().fileName + "-journal").c_str());
    }
  }
  used_ = created_ = false;
}

}  // namespace kvt::admin
