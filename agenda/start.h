// KVT_AGD start-up: the files the agenda program keeps open from its start.
#pragma once

#include "shared/program.h"

namespace kvt::agd {

// Opens AGENDA.DAT and COMM.SET, each created empty when missing, and makes the
// runtime setting every program makes before its first screen. Failed after
// telling on stderr which file cannot be used (nothing is overwritten).
StartUp openFiles();

}  // namespace kvt::agd
