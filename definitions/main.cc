// KVT_DEF: the definitions program.
#include "definitions/definitions.h"
#include "shared/program.h"

int main() { return kvt::runProgram("KVT_DEF", kvt::def::openFiles, kvt::def::DEF_MNU); }
