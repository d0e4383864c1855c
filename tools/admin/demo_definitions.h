// The demo office's reference lists (kvt-admin demo): procedures with CPT-like
// five-digit codes, types of service and charges; diagnoses with ICD-like codes;
// medications with dosages and contraindications that are diagnoses of the list;
// the eight lists of general definitions; and a superbill of common diagnoses
// and procedures that prints on one page. The same on every run.
#pragma once

#include <ostream>

#include "runtime/base/status.h"

namespace kvt::admin {

// Writes the lists into PROCED.DAT, DIAGNOS.DAT, MEDICAT.DAT, DEFINES.DAT and
// SBILL.DAT in one transaction (all or nothing) and tells their counts on out.
// A text of the tables too long for its field, or a code the lists lack, is a
// fault of the tables: std::logic_error.
// REQUIRES: the five files exist, empty, in the current directory.
Status fillDemoDefinitions(std::ostream& out);

}  // namespace kvt::admin
