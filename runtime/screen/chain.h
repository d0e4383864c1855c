// Program chaining: end this program and start another of the suite by name.
// The program is taken from the folder of the running executable (never a
// search of PATH), runs in the same current directory and replaces this
// process. Before the exec the console gives the terminal back; if the exec
// fails the console takes it again and chain() returns why.
//
// The program gets this process's environment less the secret platform settings
// (child_env.h), unless the caller keeps them for a program of the suite that
// needs them itself (the owner password opens the protected settings file).
//
// REQUIRES: the caller has closed the files it must close first; every other
// descriptor of the store is opened close-on-exec.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kvt {

// The folder of the running executable (no trailing slash).
std::string programFolder();

// Replaces the process with the named program. Returns only on failure, with a
// short reason ("not found", the system's error text).
enum class Secrets { Drop, Keep };
std::string chain(std::string_view program, Secrets secrets = Secrets::Drop);

// Tests of a program's screens in one process put a hook in place of the exec:
// chain() then checks the name and calls the hook, which returns the failure
// text or throws to end the program's run. nullptr puts the exec back.
void setChainHook(std::function<std::string(std::string_view program)> hook);

}  // namespace kvt
