/*
 * Gathers the layouts of the record types in one list and searches it by file name. A new record
 * type can be found by name only once it is added to the list.
 */
#include "shared/records/all.h"

#include <cctype>

namespace kvt {

// The list is built inside the function, on first use, so it does not depend on the start-up order
// of other source files.
const std::vector<const Layout*>& allLayouts() {
  static const std::vector<const Layout*> all = {
      &Account::layout(),   &Patient::layout(),     &Transact::layout(),   &Expense::layout(),
      &Doctor::layout(),    &InsuranceCo::layout(), &InvoiceMsg::layout(), &Procedure::layout(),
      &Diagnosis::layout(), &Medication::layout(),  &Definition::layout(), &SuperbillLine::layout(),
      &Contact::layout(),   &LogoSet::layout(),     &PrintSet::layout(),   &CommSet::layout(),
  };
  return all;
}

const Layout* layoutByFileName(std::string_view name) {
  auto sameName = [name](const std::string& fileName) {
    if (fileName.size() != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
      // The casts matter: toupper is undefined for a negative char.
      if (std::toupper(static_cast<unsigned char>(fileName[i])) != std::toupper(static_cast<unsigned char>(name[i])))
        return false;
    }
    return true;
  };
  for (const Layout* l : allLayouts())
    if (sameName(l->fileName)) return l;
  return nullptr;
}

}  // namespace kvt
