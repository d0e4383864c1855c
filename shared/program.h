// Program-wide state that the table and form procedures of one program share:
// the request code through which a table tells a form or a lookup table what to
// do and learns the outcome, and the message line that forms show in their title.
// Also the one way a program stops on a failed write.
#pragma once

#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include "runtime/base/status.h"
#include "runtime/base/types.h"
#include "runtime/store/store.h"

namespace kvt {

// Values of the request code.
enum Request : Short {
  kRequestDone = 0,  // nothing pending, or the called procedure did its work
  kRequestAdd = 1,
  kRequestChange = 2,
  kRequestDelete = 3,
  kRequestLookup = 4,  // show the list, let the user pick one record
};

inline Short requestCode = kRequestDone;
inline Str<30> messageLine;

// Thrown by stopProgram; each program's main catches it, gives the terminal back
// and prints the text (exit status 1). Windows restore themselves on the way.
class ProgramStop : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Stops the program with the runtime's text of a failed add, rewrite or delete.
[[noreturn]] void stopProgram(const Status& failed);

// What a program's start-up answers: the program runs (Ready), or it ends with
// exit status 1 after the start-up told the user why (Failed).
enum class StartUp { Ready, Failed };

// Start-up: opens each file in turn, creating a missing one empty. Failed after
// telling the user on stderr which file cannot be used (nothing is overwritten).
StartUp openOrCreateFiles(const char* program, std::initializer_list<RecordFile*> files);

// A program's main: with a start-up, holds the office lock shared while it runs
// (office_lock.h: refused, exit status 1, while a restore replaces the files;
// a restore that was interrupted is finished or undone first, restore_swap.h);
// runs its start-up (Failed: exit status 1, before the terminal is taken), takes
// the terminal, runs its home procedure and gives the terminal
// back. An exception (a ProgramStop among them) gives the terminal back first and
// ends the program with its text on stderr. Returns the exit status.
int runProgram(const char* program, const std::function<StartUp()>& startUp, const std::function<void()>& home);

// The restart point of a program's home screen: runs home, and runs it again,
// with the request code reset, each time an operation under it is abandoned
// (restart(), runtime/screen/restart.h). Returns when home returns.
void atRestartPoint(const std::function<void()>& home);

}  // namespace kvt
