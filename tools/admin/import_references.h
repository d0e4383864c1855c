// The references an imported row makes to the records of other files of the
// office, checked before anything is written:
//  1. a patient's account: PAT:ACCT_ID names an account of ACCOUNT.DAT;
//  2. a transaction's account, patient, doctor and insurer: TRA:ACCT_ID an account
//     of ACCOUNT.DAT, TRA:PAT_ID a patient of PATIENT.DAT, TRA:DOC_ID a doctor of
//     DOCTOR.DAT (DOC:REC_ID), TRA:INS_CODE an insurance company of INSURCO.DAT
//     (INS:CODE). An insurer code 0 is no insurer and names none; a patient
//     number of member 0 (account number x 10) is the guarantor's own, which the
//     accounts program gives its payments, and needs only the account.
// begin() reads the keys of the referenced files once, through the store's
// key-only scan, and closes the files again; each row is then looked up in
// memory. A referenced file that is missing holds nothing, so the files go in
// in the order the references run: doctors and insurers, accounts, patients,
// transactions. Each reference not found is one text naming the field as the CSV
// header does, its value and the file it is missing from
// ("ACCT_ID 123456789: no such account in ACCOUNT.DAT").
// Memory: eight bytes or so per referenced account and patient.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/base/status.h"
#include "runtime/store/layout.h"

namespace kvt::admin {

class ImportReferences {
 public:
  // Whether the rows of target's file make references of 1 or 2.
  static bool covers(const Layout& target);

  explicit ImportReferences(const Layout& target);
  ~ImportReferences();
  ImportReferences(const ImportReferences&) = delete;
  ImportReferences& operator=(const ImportReferences&) = delete;

  // Reads the referenced keys. A referenced file that the store refuses, or a
  // key entry of it that cannot be read, fails the whole import with its error.
  Status begin();
  // The references of a record of target's layout that name nothing, one text
  // each, in the order of the fields; none when all are found.
  std::vector<std::string> problems(const void* record) const;

 private:
  struct Impl;
  const Layout& target_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kvt::admin
