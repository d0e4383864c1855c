#include "agenda/name_list.h"

#include "agenda/agenda.h"
#include "shared/damaged.h"

namespace kvt::agd {

void sortNames(MemTable<NameEntry>& table) {
  table.sort(by(&NameEntry::LAST), by(&NameEntry::FIRST), by(&NameEntry::SPARE));
}

std::size_t placeName(MemTable<NameEntry>& table, std::size_t n) {
  return table.place(n, by(&NameEntry::LAST), by(&NameEntry::FIRST), by(&NameEntry::SPARE));
}

void NameList::fill() {
  table_.free();
  errors_ = FillErrors();
  readError_ = Status::OK();
  AGENDA_DAT.setPhysical();
  {
    RecordFile::ReadScope scope(AGENDA_DAT);
    // A contact the store cannot decode is left out and told by the table; any
    // other read error ends the list, told, never taken for the last contact.
    Damaged passed;
    Status st;
    while ((st = readPast(AGENDA_DAT, passed))) errors_.add(table_, {AGENDA_DAT.pointer(), CLT.LAST, CLT.FIRST, {}});
    for (const Status& failed : {passed.first(), st})
      if (readError_.ok() && !failed.ok() && !failed.isEndOfFile()) readError_ = failed;
  }
  AGENDA_DAT.clear();
  sortNames(table_);
}

std::size_t NameList::locate(std::string_view text) const {
  NameEntry probe;
  probe.LAST = text;
  return table_.lowerBound(probe, by(&NameEntry::LAST), by(&NameEntry::FIRST));
}

MemoryList::Updated NameList::update(Request request, RecPtr before, RecPtr after) {
  const std::size_t old = before == 0 ? 0 : table_.find(&NameEntry::PTR, before);
  if (request == kRequestDelete) {
    table_.remove(old);
    return Updated::TakenIn;
  }
  const NameEntry entry{after, CLT.LAST, CLT.FIRST, {}};
  if (table_.replace(old, entry)) {
    placeName(table_, old);
  } else {
    // An add, or a change written as a new record: a new entry, last, then in place.
    const std::size_t n = table_.records();
    errors_.add(table_, entry);
    if (table_.records() > n) placeName(table_, table_.records());
  }
  return Updated::TakenIn;
}

}  // namespace kvt::agd
