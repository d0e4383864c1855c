// KVT_PAT: the patients program.
#include "patients/patients.h"
#include "runtime/base/version.h"
#include "shared/program.h"

int main(int argc, char** argv) {
  // Answered before runProgram receives openFiles, so asking for the version neither opens nor
  // creates the data files.
  if (kvt::asksVersion(argc, argv)) return kvt::printVersion("KVT_PAT", KVT_VERSION);
  return kvt::runProgram("KVT_PAT", kvt::pat::openFiles, kvt::pat::PAT_TBL);
}
