// What kvt-admin says when a command fails on a Status of the store or of the
// office: the failure in plain words and, after it, what to do next, chosen by the
// kind of error (a file not found, access denied, a file held by a station, a
// damaged file, a file system error ...). The store's own texts ("File Not Found:
// ACCOUNT.DAT") stay as they are for the programs' screens; kvt-admin words them
// here, in one place, for every command.
//
// kvt-admin's exit status is 0 when a command did its work, 1 when it failed, 2
// when it was called wrong (a bad option or argument: the usage text follows).
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "runtime/base/status.h"

namespace kvt::admin {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// The failed Status s, in plain words followed by its next step: "ACCOUNT.DAT not
// found in /srv/office: run kvt-admin in an office directory, or make one here
// with kvt-admin init". dir is the directory the command worked in.
std::string failureText(const Status& s, const std::string& dir);

// Writes "kvt-admin: COMMAND: " and the failureText of s to err; returns
// kExitFailure. dir is the directory the command worked in, the current one when
// empty.
int failed(std::ostream& err, std::string_view command, const Status& s, const std::string& dir = "");

}  // namespace kvt::admin
