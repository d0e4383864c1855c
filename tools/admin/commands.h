// The commands of kvt-admin, each working on the files of the current directory.
// Each takes its arguments after the command word and returns the exit status;
// messages go to standard error, data (export, check's report) to standard output.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace kvt::admin {

using Args = std::vector<std::string>;

int cmdInit(const Args& args, std::ostream& out, std::ostream& err);
// cmdInit's work: group empty for none (office_dir.h); warnings false when the
// caller (demo) gave the directory's warnings itself.
int initOffice(const std::string& group, bool warnings, std::ostream& out, std::ostream& err);
int cmdImport(const Args& args, std::ostream& out, std::ostream& err);
int cmdExport(const Args& args, std::ostream& out, std::ostream& err);
int cmdCheck(const Args& args, std::ostream& out, std::ostream& err);
// The check of cmdCheck on the files as they are, without a snapshot copy first:
// for a directory no station writes (a backup's copy).
int checkInPlace(std::ostream& out, std::ostream& err);
int cmdDemo(const Args& args, std::ostream& out, std::ostream& err);
int cmdBackup(const Args& args, std::ostream& out, std::ostream& err);
int cmdRestore(const Args& args, std::ostream& out, std::ostream& err);

// Runs "kvt-admin ARGS..." in-process (tests call this; main() does too).
int run(const Args& argv, std::ostream& out, std::ostream& err);

}  // namespace kvt::admin
