// stopProgram, the start-up of a program's files and its main.
#include "shared/program.h"

#include <cstdio>
#include <exception>

#include "runtime/screen/console.h"
#include "runtime/screen/restart.h"
#include "runtime/screen/terminal.h"
#include "runtime/store/office_lock.h"
#include "runtime/store/restore_swap.h"

namespace kvt {

void stopProgram(const Status& failed) {
  std::string text = failed.text().empty() ? errorName(failed.code()) : failed.text();
  throw ProgramStop("Error " + std::to_string(failed.code()) + ": " + text);
}

StartUp openOrCreateFiles(const char* program, std::initializer_list<RecordFile*> files) {
  for (RecordFile* f : files) {
    if (f->isOpen()) continue;
    Status st = f->openOrCreate();
    if (!st) {
      std::fprintf(stderr, "%s: %s: %s\n", program, f->name().c_str(), st.text().c_str());
      return StartUp::Failed;
    }
  }
  return StartUp::Ready;
}

int runProgram(const char* program, const std::function<StartUp()>& startUp, const std::function<void()>& home) {
  // A program with files marks the office in use for as long as it runs, so that
  // kvt-admin restore never replaces files under it (office_lock.h). A restore's
  // swap that was interrupted is finished or undone first (restore_swap.h): the
  // start-up never creates a file in an office whose restore did not finish.
  OfficeLock office;
  if (startUp) {
    std::string recovered;
    if (Status st = takeOfficeRecovering(office, OfficeLock::Mode::Shared, &recovered); !st) {
      std::fprintf(stderr, "%s: %s\n", program, st.text().c_str());
      return 1;
    }
    if (!recovered.empty()) std::fprintf(stderr, "%s: %s\n", program, recovered.c_str());
  }
  if (startUp && startUp() == StartUp::Failed) return 1;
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

void atRestartPoint(const std::function<void()>& home) {
  for (;;) {
    try {
      home();
      return;
    } catch (const RestartRequest&) {
      requestCode = kRequestDone;
    }
  }
}

}  // namespace kvt
