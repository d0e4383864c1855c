// All record layouts of the suite: every record header, the list of every
// layout (data files, then the settings files LOGO.SET, PRINT.SET, COMM.SET) and
// a lookup by file name, for the generic tools that work on any file.
#pragma once

#include <string_view>
#include <vector>

#include "runtime/store/layout.h"
#include "shared/records/account.h"
#include "shared/records/agenda.h"
#include "shared/records/comm_set.h"
#include "shared/records/defines.h"
#include "shared/records/diagnos.h"
#include "shared/records/doctor.h"
#include "shared/records/expense.h"
#include "shared/records/insurco.h"
#include "shared/records/inv_msg.h"
#include "shared/records/logo_set.h"
#include "shared/records/medicat.h"
#include "shared/records/patient.h"
#include "shared/records/print_set.h"
#include "shared/records/proced.h"
#include "shared/records/sbill.h"
#include "shared/records/transact.h"

namespace kvt {

const std::vector<const Layout*>& allLayouts();

// The layout whose file name equals name, ignoring ASCII letter case
// ("account.dat"); nullptr when no file has that name.
const Layout* layoutByFileName(std::string_view name);

}  // namespace kvt
