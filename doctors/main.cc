// KVT_DOC: the doctors program.
#include "doctors/doctors.h"
#include "runtime/base/version.h"
#include "shared/handover.h"
#include "shared/program.h"

int main(int argc, char** argv) {
  if (kvt::asksVersion(argc, argv)) return kvt::printVersion("KVT_DOC", KVT_VERSION);
  // Must be set before the table runs: handBack reads it on leaving, and an empty name means the
  // menu.
  kvt::doc::returnTo = kvt::takeReturnTarget();
  return kvt::runProgram("KVT_DOC", kvt::doc::openFiles, kvt::doc::DOC_TBL);
}
