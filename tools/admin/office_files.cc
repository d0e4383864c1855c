// The files of an office (see office_files.h).
#include "tools/admin/office_files.h"

#include "shared/records/all.h"
#include "tools/admin/opening.h"

namespace kvt::admin {

// Extends the suite's layout list and name lookup with the one file kvt-admin keeps for itself,
// whose layout is a single static object recognised by its address.
const std::vector<const Layout*>& officeLayouts() {
  static const std::vector<const Layout*> all = [] {
    std::vector<const Layout*> v = allLayouts();
    v.push_back(&Opening::layout());
    return v;
  }();
  return all;
}

const Layout* officeLayoutByFileName(std::string_view name) {
  if (const Layout* l = layoutByFileName(name)) return l;
  const std::string& own = Opening::layout().fileName;
  if (own.size() != name.size()) return nullptr;
  // Folding only the requested name is enough, because the layout's own name is already in
  // capitals.
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != own[i]) return nullptr;
  }
  return &Opening::layout();
}

bool isAdminFile(const Layout& l) { return &l == &Opening::layout(); }

}  // namespace kvt::admin
