// KVT_DEF: the definitions program.
#include "definitions/definitions.h"
#include "runtime/base/version.h"
#include "shared/program.h"

int main(int argc, char** argv) {
  // Answered before runProgram is called, so asking for the version does not get to openFiles.
  if (kvt::asksVersion(argc, argv)) return kvt::printVersion("KVT_DEF", KVT_VERSION);
  return kvt::runProgram("KVT_DEF", kvt::def::openFiles, kvt::def::DEF_MNU);
}
