// The files of an office as kvt-admin backs them up and restores them: every
// data and settings file of the suite (shared/records/all.h) and kvt-admin's own
// OPENING.DAT (opening.h).
#pragma once

#include <string_view>
#include <vector>

#include "runtime/store/layout.h"

namespace kvt::admin {

// The suite's files in allLayouts() order, then kvt-admin's own.
const std::vector<const Layout*>& officeLayouts();

// The layout of an office file by its name, ignoring ASCII letter case; nullptr
// when no office file has that name.
const Layout* officeLayoutByFileName(std::string_view name);

// Whether the layout is one of kvt-admin's own files, which only kvt-admin writes.
bool isAdminFile(const Layout& l);

}  // namespace kvt::admin
