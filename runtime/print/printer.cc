// The printer sinks (a file, a device, a command, a folder of PDFs) over POSIX
// calls, and the program's current printer.
#include "runtime/print/printer.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/base/child_env.h"
#include "runtime/base/clock.h"
#include "runtime/base/date.h"
#include "runtime/base/fd_io.h"
#include "runtime/base/own_file.h"
#include "runtime/print/escp.h"
#include "runtime/print/page_render.h"

namespace kvt::printer {
namespace {

constexpr mode_t kFileMode = 0660;
constexpr const char* kDefaultFile = "PRINTER.OUT";

std::string errnoText(int err) { return std::strerror(err); }

Status notReady(std::string detail) {
  Status s;
  s.ioError = true;
  s.detail = std::move(detail);
  return s;
}

void closeQuietly(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Closes a descriptor that was written to; close(2) can be the first to report a
// failed write (a full disk on a network file system).
int closeChecked(int& fd) {
  int rc = ::close(fd);
  fd = -1;
  return rc != 0 && errno != EINTR ? errno : 0;
}

// ---------------------------------------------------------------------------
// A printout written to one descriptor: the file and the device sinks.

class DescriptorSink : public Sink {
 public:
  DescriptorSink(std::string path, std::string name) : path_(std::move(path)), name_(std::move(name)) {}
  ~DescriptorSink() override { closeQuietly(fd_); }

  void write(std::string_view bytes) override {
    if (fd_ < 0) throw Error(name_ + ": not open");
    if (int err = writeAll(fd_, bytes)) throw Error(name_ + ": " + errnoText(err));
  }

  void close() override {
    if (fd_ < 0) return;
    if (int err = closeChecked(fd_)) throw Error(name_ + ": " + errnoText(err));
  }

 protected:
  std::string path_;
  std::string name_;
  int fd_ = -1;
};

// ---------------------------------------------------------------------------
// A file the printout is appended to. The bytes are collected and appended in
// pieces of 64 KiB and at the close: a printout of many short lines costs a few
// system calls, and printouts of stations sharing the file do not interleave
// below that size. A failed append is told by the write or the close.

class FileSink final : public DescriptorSink {
 public:
  explicit FileSink(const std::string& path) : DescriptorSink(path, "printer file " + path) {}
  // A printout left open (the program unwinds) keeps what was printed, as it
  // would on paper.
  ~FileSink() override {
    if (fd_ >= 0 && !pending_.empty()) writeAll(fd_, pending_);
  }

  void write(std::string_view bytes) override {
    if (fd_ < 0) throw Error(name_ + ": not open");
    pending_.append(bytes);
    if (pending_.size() >= kPiece) flush();
  }

  void close() override {
    if (fd_ < 0) return;
    try {
      flush();
    } catch (const Error&) {
      closeQuietly(fd_);
      throw;
    }
    DescriptorSink::close();
  }

  Status status() override {
    OwnFile probe = openOwnFile(path_, O_WRONLY | O_APPEND | O_NONBLOCK);
    if (probe) {
      ::close(probe.fd);
      return {};
    }
    if (probe.error != ENOENT) return notReady(name_ + ": " + probe.problem);
    // Missing: ready when open() will be able to create it.
    std::string dir = parentOf(path_);
    if (::access(dir.c_str(), W_OK | X_OK) != 0) return notReady(name_ + ": cannot be created: " + errnoText(errno));
    return {};
  }

  void open() override {
    if (fd_ >= 0) throw Error(name_ + ": already open");
    // The file itself, never through a symbolic link planted at its name.
    OwnFile f = openOwnFile(path_, O_WRONLY | O_APPEND | O_CREAT | O_EXCL, kFileMode);
    if (f) {
      // The umask may have taken the group bits away; the stations share the file.
      if (fchmod(f.fd, kFileMode) != 0) {
        int err = errno;
        ::close(f.fd);
        throw Error(name_ + ": " + errnoText(err));
      }
    } else if (f.error == EEXIST) {
      f = openOwnFile(path_, O_WRONLY | O_APPEND);
    }
    if (!f) throw Error(name_ + ": " + f.problem);
    fd_ = f.fd;
    pending_.clear();
  }

 private:
  static constexpr std::size_t kPiece = std::size_t{64} * 1024;

  void flush() {
    const std::string bytes = std::move(pending_);
    pending_.clear();
    if (int err = writeAll(fd_, bytes)) throw Error(name_ + ": " + errnoText(err));
  }

  std::string pending_;

  static std::string parentOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
  }
};

// ---------------------------------------------------------------------------
// A character device: a parallel-port (or USB) printer.

class DeviceSink final : public DescriptorSink {
 public:
  explicit DeviceSink(const std::string& path) : DescriptorSink(path, "printer device " + path) {}

  Status status() override {
    // While printing, the printout's own descriptor answers: a second open of a
    // parallel port is refused with EBUSY.
    int fd = fd_;
    if (fd < 0) {
      // O_NONBLOCK makes the lp driver open the port even when the printer is
      // off line or out of paper, so that its status can be read.
      fd = openDevice(O_NONBLOCK);
      if (fd < 0) {
        int err = errno;
        if (err == EBUSY) {
          Status s;
          s.busy = true;
          s.detail = name_ + ": in use by another program";
          return s;
        }
        return notReady(name_ + ": " + deviceProblem(err));
      }
    }
    int bits = 0;
    int rc;
    do rc = ::ioctl(fd, LPGETSTATUS, &bits);
    while (rc < 0 && errno == EINTR);
    int err = errno;
    if (fd != fd_) ::close(fd);
    if (rc < 0) {
      if (err == ETIMEDOUT) {
        Status s;
        s.timeout = true;
        s.detail = name_ + ": the status query timed out";
        return s;
      }
      return notReady(name_ + ": does not answer the printer status query (" + errnoText(err) + ")");
    }
    Status s = fromParallelPortStatus(bits);
    if (!s.ready()) s.detail = name_ + ": " + s.detail;
    return s;
  }

  void open() override {
    if (fd_ >= 0) throw Error(name_ + ": already open");
    int fd = openDevice(0);
    if (fd < 0) throw Error(name_ + ": " + deviceProblem(errno));
    fd_ = fd;
  }

 private:
  // The device named itself: never through a symbolic link, and still a
  // character device (a file put at its name since sinkFor() looked is not
  // written). -1 with errno (ELOOP for a link, ENODEV for no device).
  int openDevice(int flags) {
    int fd = ::open(path_.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | flags);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
      ::close(fd);
      errno = ENODEV;
      return -1;
    }
    return fd;
  }
  std::string deviceProblem(int err) const {
    if (err == ELOOP && isSymbolicLink(path_)) return kSymlinkRefusal;
    return errnoText(err);
  }
};

// ---------------------------------------------------------------------------
// A command the printout is piped to.

// Blocks SIGPIPE on this thread while the guard lives and discards the SIGPIPE
// its writes raised, so that a reader that went away shows only as EPIPE. The
// program's own handling of SIGPIPE is left as it is.
class SigpipeGuard {
 public:
  SigpipeGuard() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &saved_);
    sigset_t pending;
    sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
  }
  ~SigpipeGuard() {
    if (!wasPending_) {
      sigset_t pending;
      sigpending(&pending);
      if (sigismember(&pending, SIGPIPE) == 1) {
        const timespec now{};
        while (sigtimedwait(&pipe_, nullptr, &now) < 0 && errno == EINTR) {
        }
      }
    }
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  }
  SigpipeGuard(const SigpipeGuard&) = delete;
  SigpipeGuard& operator=(const SigpipeGuard&) = delete;

 private:
  sigset_t pipe_;
  sigset_t saved_;
  bool wasPending_ = false;
};

bool isExecutableFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool isAssignment(std::string_view word) {
  std::size_t eq = word.find('=');
  if (eq == std::string_view::npos || eq == 0) return false;
  if (word[0] >= '0' && word[0] <= '9') return false;
  for (char c : word.substr(0, eq))
    if (!(c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

// The program a shell command line starts: its first word as written (quotes are
// not interpreted), after any leading NAME=value assignments.
std::string programOf(std::string_view command) {
  constexpr std::string_view kBlank = " \t\n";
  constexpr std::string_view kEnd = " \t\n;&|<>()";
  while (true) {
    std::size_t start = command.find_first_not_of(kBlank);
    if (start == std::string_view::npos) return {};
    command.remove_prefix(start);
    std::size_t end = command.find_first_of(kEnd);
    std::string_view word = command.substr(0, end);
    if (!isAssignment(word)) return std::string(word);
    command.remove_prefix(word.size());
  }
}

// Where the shell would find the program: a path as given, or the first
// directory of PATH that holds it (the shell's own default PATH when unset).
bool programFound(const std::string& program) {
  if (program.find('/') != std::string::npos) return isExecutableFile(program);
  const char* env = std::getenv("PATH");
  std::string_view path = env ? env : "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";
  while (true) {
    std::size_t colon = path.find(':');
    std::string dir(path.substr(0, colon));
    if (dir.empty()) dir = ".";
    if (isExecutableFile(dir + "/" + program)) return true;
    if (colon == std::string_view::npos) return false;
    path.remove_prefix(colon + 1);
  }
}

// An unnamed scratch file for what the command says; /dev/null when none can be
// made (the printout goes on, only the command's words are lost).
int scratchFile() {
  const char* dir = std::getenv("TMPDIR");
  std::string tmpl = std::string(dir && *dir ? dir : "/tmp") + "/kvt-printer.XXXXXX";
  int fd = mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd >= 0) {
    ::unlink(tmpl.c_str());
    return fd;
  }
  return ::open("/dev/null", O_WRONLY | O_CLOEXEC);
}

// The last non-blank line of the scratch file, shortened for an error text.
std::string lastLineOf(int fd) {
  constexpr off_t kTail = 4096;
  constexpr std::size_t kMaxText = 200;
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return {};
  off_t from = st.st_size > kTail ? st.st_size - kTail : 0;
  std::string tail(static_cast<std::size_t>(st.st_size - from), '\0');
  ssize_t n = pread(fd, tail.data(), tail.size(), from);
  tail.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  std::size_t end = tail.find_last_not_of(" \t\r\n");
  if (end == std::string::npos) return {};
  tail.resize(end + 1);
  std::size_t nl = tail.find_last_of("\r\n");
  std::string line = nl == std::string::npos ? tail : tail.substr(nl + 1);
  if (line.size() > kMaxText) line = line.substr(0, kMaxText) + "...";
  return line;
}

std::string describeExit(int status) {
  if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    int sig = WTERMSIG(status);
    const char* name = strsignal(sig);
    return "was killed by signal " + std::to_string(sig) + (name ? std::string(" (") + name + ")" : "");
  }
  return "ended with wait status " + std::to_string(status);
}

class CommandSink final : public Sink {
 public:
  explicit CommandSink(std::string command)
      : command_(std::move(command)), name_("printer command '" + command_ + "'") {}
  ~CommandSink() override {
    if (pid_ >= 0) reap();
  }

  Status status() override {
    std::string program = programOf(command_);
    if (program.empty()) return notReady(name_ + ": no command after '|'");
    if (!programFound(program)) return notReady(name_ + ": " + program + " not found or not executable");
    return {};
  }

  void open() override {
    if (pid_ >= 0) throw Error(name_ + ": already open");
    if (programOf(command_).empty()) throw Error(name_ + ": no command after '|'");
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw Error(name_ + ": " + errnoText(errno));
    int out = scratchFile();
    int err = spawn(fds[0], out);
    ::close(fds[0]);
    if (err != 0) {
      ::close(fds[1]);
      closeQuietly(out);
      throw Error(name_ + ": cannot start /bin/sh: " + errnoText(err));
    }
    in_ = fds[1];
    out_ = out;
  }

  void write(std::string_view bytes) override {
    if (pid_ < 0) throw Error(name_ + ": not open");
    int err;
    {
      SigpipeGuard guard;
      err = writeAll(in_, bytes);
    }
    if (err == 0) return;
    // The command no longer reads: wait for it, so that the text says how it ended.
    std::string why = err == EPIPE ? "stopped reading the printout" : errnoText(err);
    int status = reap();
    std::string said = lastLineOf(out_);
    closeQuietly(out_);
    if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) why += ", " + describeExit(status);
    throw Error(name_ + ": " + why + (said.empty() ? "" : ": " + said));
  }

  void close() override {
    if (pid_ < 0) return;
    int status = reap();
    std::string said = lastLineOf(out_);
    closeQuietly(out_);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
    throw Error(name_ + ": " + describeExit(status) + (said.empty() ? "" : ": " + said));
  }

 private:
  // Starts `/bin/sh -c command` reading `in`, writing to `out`; returns 0 or an errno.
  int spawn(int in, int out) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
    if (out >= 0) {
      posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
      posix_spawn_file_actions_adddup2(&actions, out, STDERR_FILENO);
    }
    // An ignored SIGPIPE would survive exec; the command gets the usual one and
    // an empty signal mask.
    sigset_t defaults, mask;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&mask);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &mask);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    char sh[] = "sh";
    char dashC[] = "-c";
    char* argv[] = {sh, dashC, command_.data(), nullptr};
    pid_t pid = -1;
    // Without the owner password (child_env.h): a spooler's command is no program of the suite.
    ChildEnvironment env;
    int err = posix_spawn(&pid, "/bin/sh", &actions, &attr, argv, env.get());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (err == 0) pid_ = pid;
    return err;
  }

  // Ends the command's input and waits for it; returns its wait status.
  int reap() {
    closeQuietly(in_);
    int status = 0;
    pid_t r;
    do r = ::waitpid(pid_, &status, 0);
    while (r < 0 && errno == EINTR);
    pid_ = -1;
    // Without a wait status (SIGCHLD ignored by the program) nothing says it failed.
    return r < 0 ? 0 : status;
  }

  std::string command_;
  std::string name_;
  pid_t pid_ = -1;
  int in_ = -1;   // the command's standard input
  int out_ = -1;  // the scratch file of its standard output and error
};

// ---------------------------------------------------------------------------
// A folder that receives each printout as a PDF file.

constexpr std::size_t kMaxPrintout = 64u << 20;  // a printout of the suite is a few kilobytes
constexpr int kMaxNameTries = 1000;

// The running program's name as a file name may hold it: letters, digits, '.',
// '_' and '-' (anything else becomes '_'), 32 characters at most.
std::string programName() {
  std::string name;
  for (const char* p = program_invocation_short_name; p && *p && name.size() < 32; ++p) {
    const char c = *p;
    const bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    name += plain ? c : '_';
  }
  if (name.empty() || name[0] == '.') name.insert(0, "printout");
  return name;
}

// "KVT_ACC-receipt-20261130-142501": the program, the printout's kind and the
// program clock's date and time.
std::string printoutStem(Kind kind) {
  const clock::Moment now = clock::now();
  const CalendarDate d = calendarDate(now.day);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", d.year % 10000, d.month, d.day, now.seconds / 3600,
                now.seconds / 60 % 60, now.seconds % 60);
  return programName() + "-" + std::string(kindName(kind)) + "-" + stamp;
}

std::optional<escp::Paper> settingPaper() {
  const char* setting = std::getenv("KVT_PAGE_SIZE");
  return escp::paperNamed(setting ? setting : "");
}

class PdfSink final : public Sink {
 public:
  explicit PdfSink(std::string dir) : dir_(std::move(dir)), name_("printer pdf:" + dir_) {}
  ~PdfSink() override {
    try {
      close();
    } catch (...) {
      // Contract 5: a printout given up while unwinding is written if it can be.
    }
  }

  Status status() override {
    if (dir_.empty()) return notReady(name_ + ": no folder after 'pdf:'");
    if (!settingPaper()) return notReady(name_ + ": KVT_PAGE_SIZE names no paper (letter or a4)");
    struct stat st;
    if (::lstat(dir_.c_str(), &st) != 0) return notReady(name_ + ": " + errnoText(errno));
    if (S_ISLNK(st.st_mode)) return notReady(name_ + ": " + kSymlinkRefusal);
    if (!S_ISDIR(st.st_mode)) return notReady(name_ + ": not a folder");
    if (::access(dir_.c_str(), W_OK | X_OK) != 0) return notReady(name_ + ": " + errnoText(errno));
    try {
      render::fontFamily();
    } catch (const render::Error& e) {
      return notReady(name_ + ": " + e.what());
    }
    return {};
  }

  void open() override { openAs(Kind::Printout); }

  // An envelope and a label have pages of their own; every other printout the
  // paper of the setting, which is checked for each kind alike, as status() does.
  void openAs(Kind kind) override {
    if (interpreter_) throw Error(name_ + ": already open");
    if (dir_.empty()) throw Error(name_ + ": no folder after 'pdf:'");
    std::optional<escp::Paper> paper = settingPaper();
    if (!paper) throw Error(name_ + ": KVT_PAGE_SIZE names no paper (letter or a4)");
    if (kind == Kind::Envelope) paper = escp::Paper::envelope();
    if (kind == Kind::Label) paper = escp::Paper::label();
    interpreter_ = std::make_unique<escp::Interpreter>(*paper);
    kind_ = kind;
    size_ = 0;
  }

  // The bytes are read as they come; the pages are drawn at close().
  void write(std::string_view bytes) override {
    if (!interpreter_) throw Error(name_ + ": not open");
    if (bytes.size() > kMaxPrintout - size_) {
      interpreter_.reset();
      throw Error(name_ + ": a printout of more than " + std::to_string(kMaxPrintout >> 20) + " MiB");
    }
    size_ += bytes.size();
    interpreter_->feed(bytes);
  }

  void close() override {
    if (!interpreter_) return;
    std::unique_ptr<escp::Interpreter> in = std::move(interpreter_);
    std::string pdf;
    try {
      pdf = render::pdf(in->finish());
    } catch (const render::Error& e) {
      throw Error(name_ + ": " + e.what());
    }
    writeNewFile(pdf);
  }

 private:
  // DIR/<stem>.pdf, or <stem>-2.pdf, ... when that name is taken: a file of its
  // own, never one that exists (O_EXCL, no symbolic link followed), mode 0660,
  // in the folder DIR itself, never one a symbolic link at DIR points to: the
  // folder is opened once and the file made in what was opened.
  void writeNewFile(std::string_view pdf) {
    int dir = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) {
      const int err = errno;
      throw Error(name_ + ": " + (isSymbolicLink(dir_) ? std::string(kSymlinkRefusal) : errnoText(err)));
    }
    const std::string stem = printoutStem(kind_);
    OwnFile f;
    std::string name;
    for (int n = 1; !f && n <= kMaxNameTries; ++n) {
      name = stem + (n == 1 ? "" : "-" + std::to_string(n)) + ".pdf";
      f = openOwnFileAt(dir, name, O_WRONLY | O_CREAT | O_EXCL, kFileMode);
      if (!f && f.error != EEXIST) {
        ::close(dir);
        throw Error(name_ + ": " + dir_ + "/" + name + ": " + f.problem);
      }
    }
    if (!f) {
      ::close(dir);
      throw Error(name_ + ": " + dir_ + "/" + stem + ".pdf: every name is taken");
    }
    int fd = f.fd;
    int err = fchmod(fd, kFileMode) != 0 ? errno : 0;
    if (err == 0) err = writeAll(fd, pdf);
    if (err == 0) err = closeChecked(fd);
    closeQuietly(fd);
    if (err != 0) ::unlinkat(dir, name.c_str(), 0);
    ::close(dir);
    if (err != 0) throw Error(name_ + ": " + dir_ + "/" + name + ": " + errnoText(err));
  }

  std::string dir_;
  std::string name_;
  std::unique_ptr<escp::Interpreter> interpreter_;  // while a printout is open
  Kind kind_ = Kind::Printout;                      // of the open printout
  std::size_t size_ = 0;
};

std::unique_ptr<Sink>& currentSlot() {
  static std::unique_ptr<Sink> sink;
  return sink;
}

}  // namespace

std::string_view kindName(Kind kind) {
  switch (kind) {
    case Kind::Printout: return "printout";
    case Kind::Receipt: return "receipt";
    case Kind::Ledger: return "ledger";
    case Kind::Label: return "label";
    case Kind::Envelope: return "envelope";
    case Kind::Letter: return "letter";
    case Kind::Superbill: return "superbill";
  }
  return "printout";
}

Sink::~Sink() = default;

void Sink::openAs(Kind) { open(); }

std::unique_ptr<Sink> sinkFor(std::string_view setting) {
  if (setting.empty()) return std::make_unique<FileSink>(kDefaultFile);
  if (setting.front() == '|') return std::make_unique<CommandSink>(std::string(setting.substr(1)));
  if (setting.substr(0, 4) == "pdf:") return std::make_unique<PdfSink>(std::string(setting.substr(4)));
  std::string path(setting);
  struct stat st;
  // A device named itself; a symbolic link, to a device or not, is a file's name
  // and is refused as one.
  if (::lstat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode)) return std::make_unique<DeviceSink>(path);
  return std::make_unique<FileSink>(path);
}

Sink& current() {
  std::unique_ptr<Sink>& sink = currentSlot();
  if (!sink) {
    const char* setting = std::getenv("KVT_PRINTER");
    sink = sinkFor(setting ? setting : "");
  }
  return *sink;
}

void setCurrentForTesting(std::unique_ptr<Sink> sink) { currentSlot() = std::move(sink); }

Status status() { return current().status(); }

Status fromParallelPortStatus(int lpStatus) {
  Status s;
  std::vector<std::string> why;
  if (lpStatus & LP_POUTPA) {
    s.paperOut = true;
    why.emplace_back("out of paper");
  }
  if (!(lpStatus & LP_PBUSY)) {
    s.busy = true;
    why.emplace_back("busy");
  }
  if (!(lpStatus & LP_PERRORP)) {
    s.ioError = true;
    why.emplace_back("reports an error");
  }
  if (!(lpStatus & LP_PSELECD)) {
    s.ioError = true;
    why.emplace_back("off line");
  }
  for (std::size_t i = 0; i < why.size(); ++i) s.detail += (i ? ", " : "") + why[i];
  return s;
}

}  // namespace kvt::printer
