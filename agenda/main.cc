// KVT_AGD: the agenda program.
#include "agenda/agenda.h"
#include "agenda/start.h"
#include "shared/program.h"

int main() { return kvt::runProgram("KVT_AGD", kvt::agd::openFiles, kvt::agd::AGENDA); }
