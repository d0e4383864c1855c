// The office directory's group and file system (see office_dir.h).
#include "tools/admin/office_dir.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <vector>

namespace kvt::admin {
namespace {

// The directory as the user reads it in a message: "." as its full path.
std::string shown(const std::string& dir) {
  std::error_code ec;
  // For "." in /srv/office, absolute gives "/srv/office/." and the normal form "/srv/office/". If
  // the current directory cannot be found, dir is shown as given.
  std::filesystem::path p = std::filesystem::absolute(dir, ec);
  return ec ? dir : p.lexically_normal().string();
}

bool memberOf(gid_t gid) {
  // Root may give a file any group. The effective group is tested by itself because getgroups need
  // not list it.
  if (geteuid() == 0 || getegid() == gid) return true;
  // With size 0 getgroups only returns the count, which sizes the vector for the second call; if
  // that one fails, n is -1, the loop does not run and the answer is false.
  int n = getgroups(0, nullptr);
  if (n <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(n));
  n = getgroups(n, groups.data());
  for (int i = 0; i < n; ++i)
    if (groups[static_cast<std::size_t>(i)] == gid) return true;
  return false;
}

}  // namespace

bool findOfficeGroup(const std::string& name, gid_t* gid, std::string* why) {
  if (name.empty()) {
    *why = "--group needs the name of a group";
    return false;
  }
  std::vector<char> buffer(4096);
  struct group g;
  struct group* found = nullptr;
  int rc;
  // ERANGE means the group's entry, with its member list, did not fit. The buffer doubles from
  // 4096 bytes to at most 1048576, eight doublings; ERANGE at that size ends the loop and is
  // reported as a failed lookup.
  while ((rc = getgrnam_r(name.c_str(), &g, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  if (rc != 0) {
    *why = "cannot look up the group " + name + ": " + std::strerror(rc);
    return false;
  }
  // A result of 0 with found still null is how getgrnam_r reports that no such group exists.
  if (!found) {
    *why = "there is no group named " + name;
    return false;
  }
  if (!memberOf(found->gr_gid)) {
    *why = "you are not a member of the group " + name + " (a user just added to it must log in again)";
    return false;
  }
  *gid = found->gr_gid;
  return true;
}

bool shareOfficeDirectory(const std::string& dir, gid_t gid, std::string* why) {
  // The checks and changes below go through this descriptor, so they act on one directory even if
  // its name is changed meanwhile. O_NOFOLLOW refuses a dir that is itself a symbolic link.
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    *why = shown(dir) + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  bool ok = fstat(fd, &st) == 0;
  // The group first: a user may set the setgid bit only on a directory of a group of theirs.
  if (ok && st.st_gid != gid) ok = fchown(fd, static_cast<uid_t>(-1), gid) == 0;
  // The mask keeps the setuid, setgid and sticky bits as well, so plain 0770 is still changed. A
  // directory that already has 2770 is left alone, and a member of the group who does not own it
  // can pass.
  if (ok && (st.st_mode & 07777) != 02770) ok = fchmod(fd, 02770) == 0;
  if (!ok) *why = "cannot give " + shown(dir) + " the group and mode 2770: " + std::strerror(errno);
  ::close(fd);
  return ok;
}

bool giveFileGroup(const std::string& path, gid_t gid, std::string* why) {
  struct stat st;
  // A file made in a setgid directory usually has the group already, and then no change of
  // ownership is tried. lstat and AT_SYMLINK_NOFOLLOW both act on a link itself, not on its
  // target.
  if (lstat(path.c_str(), &st) == 0 && st.st_gid == gid) return true;
  if (fchownat(AT_FDCWD, path.c_str(), static_cast<uid_t>(-1), gid, AT_SYMLINK_NOFOLLOW) == 0) return true;
  *why = "cannot give " + path + " the office's group: " + std::strerror(errno);
  return false;
}

void warnUnsharedGroup(const std::string& dir, const std::string& command, std::ostream& err) {
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  // Modes 0755 and 2770 pass silently, the first because the group cannot write, the second
  // because new files inherit the group; 0775 gets the warning.
  if (!(st.st_mode & S_IWGRP) || (st.st_mode & S_ISGID)) return;
  const std::string d = shown(dir);
  err << "kvt-admin: " << command << ": warning: " << d
      << " is writable by its group but not setgid, so each file made in it gets its maker's group and the other "
         "users may be denied it: run chmod g+s "
      << d << " (or give --group NAME)\n";
}

const char* networkFileSystemName(long type) {
  static const struct {
    unsigned long type;
    const char* name;
  } kTable[] = {
      {0x6969, "NFS"},       {0x517B, "SMB"},        {0xFF534D42, "CIFS"}, {0xFE534D42, "SMB2"},
      {0x5346414F, "AFS"},   {0x6B414653, "AFS"},    {0x01021997, "9P"},   {0x65735546, "FUSE (sshfs and the like)"},
      {0x73757245, "Coda"},  {0x564C, "NCP"},        {0x00C36400, "Ceph"}, {0x01161970, "GFS2"},
      {0x7461636F, "OCFS2"}, {0x0BD00BD0, "Lustre"},
  };
  // Where the type comes as a signed number, one with its top bit set, such as 0xFF534D42, can
  // arrive sign-extended to 64 bits; keeping the low 32 makes it match the table.
  const unsigned long t = static_cast<unsigned long>(type) & 0xFFFFFFFFul;
  for (const auto& e : kTable)
    if (e.type == t) return e.name;
  return nullptr;
}

void warnNetworkDirectory(const std::string& dir, const std::string& command, std::ostream& err) {
  static bool given = false;
  struct statfs fs;
  if (given || statfs(dir.c_str(), &fs) != 0) return;
  const char* name = networkFileSystemName(static_cast<long>(fs.f_type));
  if (!name) return;
  // Set only once a warning is due, so a local directory does not use it up; after that the
  // process gives no second one, whichever directory is asked about.
  given = true;
  err << "kvt-admin: " << command << ": warning: " << shown(dir) << " is on a network file system (" << name
      << "): stations on several PCs need a database server; this directory is unsafe for stations on more than "
         "one host\n";
}

}  // namespace kvt::admin
