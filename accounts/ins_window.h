// The insurance companies' list and form share one window: 19 rows by 78
// columns at screen row 6, column 2. Their layouts count from its corner.
#pragma once

#include "shared/look.h"

namespace kvt::acc::ins {

inline constexpr look::Place kAt{6, 2};
constexpr int row(int r) { return kAt.row(r); }
constexpr int col(int c) { return kAt.col(c); }

}  // namespace kvt::acc::ins
