// stopProgram.
#include "shared/program.h"

namespace kvt {

void stopProgram(const Status& failed) {
  std::string text = failed.text().empty() ? errorName(failed.code()) : failed.text();
  throw ProgramStop("Error " + std::to_string(failed.code()) + ": " + text);
}

}  // namespace kvt
