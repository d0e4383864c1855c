// The test of a contact against the selection criteria, and the walk to the
// next selected contact (criteria.h).
#include "agenda/criteria.h"

#include <optional>
#include <string_view>

#include "agenda/agenda.h"
#include "runtime/screen/console.h"

namespace kvt::agd {
namespace {

// A blank criterion holds; otherwise its text without trailing blanks occurs in the field.
bool contained(std::string_view criterion, std::string_view field) {
  return criterion.empty() || field.find(criterion) != std::string_view::npos;
}

bool prefix(std::string_view criterion, std::string_view field) {
  return criterion.empty() || field.substr(0, criterion.size()) == criterion;
}

}  // namespace

bool selected(const Contact& c) {
  return contained(selFirst.trimmed(), c.FIRST.view()) && contained(selLast.trimmed(), c.LAST.view()) &&
         contained(selCity.trimmed(), c.CITY.view()) && (selState.blank() || selState == c.STATE) &&
         prefix(selKeyword.trimmed(), c.KEYWORD.view()) && contained(selCountry.trimmed(), c.COUNTRY.view());
}

Found nextSelected(Damaged& damaged) {
  // One snapshot for the whole step: the end test and the reads share it, and
  // it ends before the caller prints (it never lasts past a wait for the user).
  const RecordFile::ReadScope scope(AGENDA_DAT);
  for (;;) {
    if (AGENDA_DAT.eof()) return Found::End;
    if (const std::optional<Key> k = console::pollKey()) {
      if (*k == Key::F10 || *k == Key::Esc) return Found::Stopped;
      console::beep();
    }
    const Status st = AGENDA_DAT.next();
    if (damaged.passed(AGENDA_DAT, st)) continue;
    if (!st) return Found::End;
    if (selected(CLT)) return Found::Contact;
  }
}

}  // namespace kvt::agd
