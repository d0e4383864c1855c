// The books check of an import: the rules of kvt-admin check between ACCOUNT.DAT,
// PATIENT.DAT, TRANSACT.DAT and EXPENSE.DAT (check.cc) applied to the files as they
// stand plus the records an import into one of them adds, before it commits.
//  1. begin() reads the four files and OPENING.DAT and notes the problems they
//     have; the import's rows are not in them yet.
//  2. added() takes each record the import adds, with its record pointer and CSV
//     line, and checks it as check checks a record read (an imported account with
//     totals has them as its opening balance, as the import keeps them).
//  3. newProblems() applies the rules between the files again and gives every
//     problem that the files alone did not have, with the CSV lines of the rows
//     involved: the row itself, an account's row and its billed transactions'
//     rows, the rows of a payment's or adjustment's key that is left without its
//     pair. The problems the office had before refuse nothing.
// Memory grows by a few bytes per record of the books: unlike check's, it keeps
// the pairing key of every billed payment and adjustment and of every billing
// entry, to tell which rows of the import a leftover involves.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/store/layout.h"
#include "runtime/store/store.h"

namespace kvt::admin {

class ImportBooksCheck {
 public:
  struct Problem {
    std::vector<int> lines;  // ascending, at least one
    std::string text;        // the record and what check would report of it
  };

  // Whether an import into the file of target is checked so.
  static bool covers(const Layout& target);

  explicit ImportBooksCheck(const Layout& target);
  ~ImportBooksCheck();
  ImportBooksCheck(const ImportBooksCheck&) = delete;
  ImportBooksCheck& operator=(const ImportBooksCheck&) = delete;

  // false when the books cannot be read (a file of them missing or refused by
  // the store): check cannot run on the office before the import nor after it,
  // and there is nothing to compare. The files are closed again.
  bool begin();
  // A record of target's layout that the import adds at pointer p from CSV line.
  void added(const void* record, RecPtr p, int line);
  // The problems the added records bring (3), in the order of their first line.
  std::vector<Problem> newProblems();

 private:
  struct Impl;
  const Layout& target_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kvt::admin
