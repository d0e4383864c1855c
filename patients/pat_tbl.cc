// PAT_TBL: the patients table (being built: the patients helper replaces this).
#include "patients/patients.h"

namespace kvt::pat {

void PAT_TBL() {}

}  // namespace kvt::pat
