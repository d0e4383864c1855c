// stopProgram, the start-up of a program's files and its main.
#include "shared/program.h"

#include <cstdio>
#include <exception>

#include "runtime/console.h"
#include "runtime/terminal.h"

namespace kvt {

void stopProgram(const Status& failed) {
  std::string text = failed.text().empty() ? errorName(failed.code()) : failed.text();
  throw ProgramStop("Error " + std::to_string(failed.code()) + ": " + text);
}

bool openOrCreateFiles(const char* program, std::initializer_list<RecordFile*> files) {
  for (RecordFile* f : files) {
    if (f->isOpen()) continue;
    Status st = f->openOrCreate();
    if (!st) {
      std::fprintf(stderr, "%s: %s: %s\n", program, f->name().c_str(), st.text().c_str());
      return false;
    }
  }
  return true;
}

int runProgram(const char* program, const std::function<bool()>& startUp, const std::function<void()>& home) {
  if (startUp && !startUp()) return 1;
  try {
    useTerminal();
    home();
  } catch (const std::exception& e) {
    console::install(nullptr);
    std::fprintf(stderr, "%s: %s\n", program, e.what());
    return 1;
  }
  console::install(nullptr);
  return 0;
}

}  // namespace kvt
