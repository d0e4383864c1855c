// The insurance companies' list and form share one window: 19 rows by 78
// columns at screen row 6, column 2. Their layouts count from its corner.
#pragma once

#include "runtime/screen/window.h"

namespace kvt::acc::ins {

inline constexpr Place kAt{6, 2};

}  // namespace kvt::acc::ins
