// The test of a contact against the selection criteria (criteria.h).
#include "agenda/criteria.h"

#include <string_view>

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

}  // namespace kvt::agd
