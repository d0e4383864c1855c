// The contact table's name list: an entry for every contact of AGENDA.DAT (the
// file has no key on the name), in one order: last name, then first name, then
// a spare text that is never filled, each compared as blank-padded bytes of the
// code page, letter case counting; contacts of equal names keep the order in
// which they entered the list (record order after a build).
//  1. fill() reads AGENDA.DAT in record order and sorts the list once.
//  2. update() takes in a form's work entry by entry, never sorting again: a
//     delete takes the contact's entry out; an add or a change puts the one
//     entry in its place (found by halves), after the entries of the same name,
//     as if it had entered the list last.
//  3. locate() finds the first entry not below the locator text with a blank
//     first name.
#pragma once

#include <cstddef>
#include <string_view>

#include "runtime/base/types.h"
#include "runtime/store/memtable.h"
#include "shared/browse.h"

namespace kvt::agd {

struct NameEntry {
  RecPtr PTR = 0;
  Str<16> LAST;
  Str<12> FIRST;
  Str<12> SPARE;
};

// The list's one sort (rule 1): stable, on the whole order.
void sortNames(MemTable<NameEntry>& table);
// Moves entry n to its place among the others, which are in order; its new position.
std::size_t placeName(MemTable<NameEntry>& table, std::size_t n);

class NameList : public MemoryList {
 public:
  void fill() override;
  void clear() override { table_.free(); }
  std::size_t size() const override { return table_.records(); }
  RecPtr pointer(std::size_t position) const override { return table_.get(position).PTR; }
  std::size_t locate(std::string_view text) const override;
  Updated update(Request request, RecPtr before, RecPtr after) override;
  Status readError() const override { return readError_; }
  const MemTable<NameEntry>& entries() const { return table_; }

 private:
  MemTable<NameEntry> table_;
  FillErrors errors_;
  Status readError_ = Status::OK();
};

}  // namespace kvt::agd
