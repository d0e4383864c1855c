// The names of a medication's contraindications: each slot holds a diagnosis
// code (or blanks, or "0" for none); its name is that diagnosis's name, blank
// when no diagnosis has the code. Reads DIAGNOS.DAT by code (its buffer is
// left cleared when a code is not found).
#pragma once

#include <string>

#include "definitions/definitions.h"

namespace kvt::def {

std::string contraName(const Str<7>& code);

}  // namespace kvt::def
