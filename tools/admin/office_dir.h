// The office directory as several users share it on one host: the group that
// kvt-admin init and demo give it with --group, and the warnings about a directory
// shared without the setgid bit or lying on a network file system.
//
// Promises:
//  1. findOfficeGroup() takes only a group that exists and that the user is a
//     member of (the process's own or supplementary groups), any group for root;
//     otherwise it says why, in words for the user.
//  2. shareOfficeDirectory() gives the directory that group and mode 2770: the
//     setgid bit makes every file made in it, by whichever user, the group's. The
//     directory is opened without following a symbolic link at its name.
//  3. giveFileGroup() gives one file the group, never through a symbolic link.
//  4. The warnings are one line each on err, "kvt-admin: COMMAND: warning: ...".
//     The network one is given once per process (kvt-admin demo runs init and
//     check inside it).
#pragma once

#include <sys/types.h>

#include <iosfwd>
#include <string>

namespace kvt::admin {

bool findOfficeGroup(const std::string& name, gid_t* gid, std::string* why);
bool shareOfficeDirectory(const std::string& dir, gid_t gid, std::string* why);
bool giveFileGroup(const std::string& path, gid_t gid, std::string* why);

// Warns when dir is writable by its group without the setgid bit: each file made
// in it then gets its maker's group, which the office's other users may not write.
void warnUnsharedGroup(const std::string& dir, const std::string& command, std::ostream& err);

// The name of a network file system by statfs's f_type; nullptr for any other.
const char* networkFileSystemName(long type);
// Warns when dir lies on one of those (statfs): SQLite's locking is unsafe there
// for stations on several hosts.
void warnNetworkDirectory(const std::string& dir, const std::string& command, std::ostream& err);

}  // namespace kvt::admin
