// KVT_AGD: the agenda program.
#include "agenda/agenda.h"
#include "agenda/start.h"
#include "runtime/base/version.h"
#include "shared/program.h"

int main(int argc, char** argv) {
  // A version request returns here, before runProgram is entered, so openFiles is not handed over
  // on that path.
  if (kvt::asksVersion(argc, argv)) return kvt::printVersion("KVT_AGD", KVT_VERSION);
  return kvt::runProgram("KVT_AGD", kvt::agd::openFiles, kvt::agd::AGENDA);
}
