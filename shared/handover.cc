// handOver.
#include "shared/handover.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "runtime/screen/chain.h"
#include "runtime/screen/console.h"
#include "runtime/screen/window.h"
#include "shared/look.h"

namespace kvt {
namespace {

// The programs of this system: they read the protected settings file with the
// owner password themselves (the patients program through the accounts
// program's forms), or hand back to one that does (the doctors program to the
// accounts program). Every other program a hand-over names is outside
// the system and is started without it.
bool isOwnProgram(std::string_view program) {
  for (std::string_view own : {"KVT_ACC", "KVT_BIL", "KVT_DEF", "KVT_AGD", "KVT_MNU", "KVT_DOC", "KVT_PAT"})
    if (program == own) return true;
  return false;
}

// Names the program to hand back to: one of the suite's own.
constexpr char kReturnTo[] = "KVT_RETURN_TO";

}  // namespace

void handOver(const Loading& line, std::string_view program, const std::vector<RecordFile*>& closeFirst) {
  std::string why;
  {
    Window loading(24, 1, 1, 80, attrs::Message);
    screen().hideCursor();
    screen().text(24, line.textCol, line.text, attrs::Message);
    if (line.dotsCol > 0) screen().text(24, line.dotsCol, "...", attrs::Message.blinking());
    console::present();
    std::vector<RecordFile*> closed;
    for (RecordFile* f : closeFirst) {
      if (f && f->isOpen()) {
        f->close();
        closed.push_back(f);
      }
    }
    why = chain(program, isOwnProgram(program) ? Secrets::Keep : Secrets::Drop);
    // Still here: the files go back to how the caller had them.
    for (RecordFile* f : closed) ignoreStatus(f->open(), "a file left closed gives error 37 where it is used");
  }
  look::notice("Cannot start " + std::string(program) + ": " + why + " - Press any key");
}

void handOverAndBack(const Loading& line, std::string_view program, std::string_view self,
                     const std::vector<RecordFile*>& closeFirst) {
  ::setenv(kReturnTo, std::string(self).c_str(), 1);
  handOver(line, program, closeFirst);
  ::unsetenv(kReturnTo);
}

std::string takeReturnTarget() {
  const char* named = std::getenv(kReturnTo);
  std::string target = named && isOwnProgram(named) ? named : "";
  ::unsetenv(kReturnTo);
  return target;
}

}  // namespace kvt
