// Printing through a real print spooler: the test runs its own CUPS scheduler
// (never the machine's) on a unix socket in a temporary directory, with one raw
// queue, and prints to it through the KVT_PRINTER form "|lp -h SERVER -d QUEUE -o raw".
//
// How the queue is set up: a raw queue (no PPD, so the scheduler runs no filter)
// whose device is "kvtcapture:<dir>/out". kvtcapture is a four-line backend in the
// scheduler's private ServerBin: it copies the job file the scheduler hands it to
// that path (written aside and renamed, so a file that exists is complete). The
// stock file: device cannot serve here, since a raw queue with no filter writes
// nothing to it; and the socket backend is not part of the scheduler's package.
// The test skips when cupsd, lpadmin, lp or lpstat are missing or cupsd will not
// start (Debian: cups-daemon and cups-client).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "runtime/print/printer.h"
#include "testing/files.h"
#include "testing/temp_dir.h"

extern char** environ;

namespace kvt::printer {
namespace {

using namespace std::chrono_literals;
using kvt::testing::readFile;
using kvt::testing::runCommand;
using kvt::testing::TempDir;
using kvt::testing::writeFile;

constexpr const char* kQueue = "kvt_raw";

// The program's full path, from PATH or the administrator's directories (lpadmin
// and cupsd live in sbin, which a user's PATH may lack); "" when missing.
std::string findProgram(const std::string& name, bool pathOnly = false) {
  const char* env = std::getenv("PATH");
  std::string dirs = env ? env : "";
  if (!pathOnly) dirs += ":/usr/sbin:/sbin:/usr/local/sbin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t colon = dirs.find(':', start);
    if (colon == std::string::npos) colon = dirs.size();
    std::string dir = dirs.substr(start, colon - start);
    start = colon + 1;
    if (dir.empty()) continue;
    std::string path = dir + "/" + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

std::string shellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string tail(const std::string& text, std::size_t n = 3000) {
  return text.size() > n ? "..." + text.substr(text.size() - n) : text;
}

class CupsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"cupsd", "lpadmin", "lpstat"}) {
      programs_.push_back(findProgram(name));
      if (programs_.back().empty()) GTEST_SKIP() << name << " is not installed (Debian: cups-daemon, cups-client)";
    }
    if (findProgram("lp", true).empty()) GTEST_SKIP() << "lp is not installed or not on PATH (Debian: cups-client)";
    std::string daemonDir;
    for (const char* dir : {"/usr/lib/cups/daemon", "/usr/libexec/cups/daemon"})
      if (::access((std::string(dir) + "/cups-exec").c_str(), X_OK) == 0) daemonDir = dir;
    if (daemonDir.empty()) GTEST_SKIP() << "the CUPS helper cups-exec is not installed";

    socket_ = dir_.file("cups.sock");
    if (socket_.size() >= 100) GTEST_SKIP() << "temporary directory too long for a unix socket: " << socket_;
    output_ = dir_.file("out");
    writeConfiguration(daemonDir);
    startScheduler();
    if (HasFatalFailure() || IsSkipped()) return;

    std::string said;
    int rc = runCommand(shellQuote(programs_[1]) + " -h " + shellQuote(socket_) + " -p " + kQueue + " -E -v " +
                            shellQuote("kvtcapture:" + output_) + " 2>&1",
                        &said);
    ASSERT_EQ(rc, 0) << "lpadmin: " << said << schedulerLog();
  }

  void TearDown() override {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + 5s;
    int status;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(20ms);
    }
  }

  void writeConfiguration(const std::string& daemonDir) {
    const std::string d = dir_.path();
    for (const char* sub : {"spool", "cache", "state", "log", "tmp", "bin/backend"})
      std::filesystem::create_directories(d + "/" + sub);
    std::filesystem::create_directory_symlink(daemonDir, d + "/bin/daemon");
    // Only this test talks to the scheduler: every operation is allowed.
    writeFile(d + "/cupsd.conf", "Listen " + socket_ +
                                     "\n"
                                     "LogLevel debug\n"
                                     "Browsing No\n"
                                     "WebInterface No\n"
                                     "DefaultAuthType None\n"
                                     "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                     "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    writeFile(d + "/cups-files.conf", "ServerRoot " + d +
                                          "\n"
                                          "ServerBin " +
                                          d +
                                          "/bin\n"
                                          "RequestRoot " +
                                          d +
                                          "/spool\n"
                                          "TempDir " +
                                          d +
                                          "/tmp\n"
                                          "CacheDir " +
                                          d +
                                          "/cache\n"
                                          "StateDir " +
                                          d +
                                          "/state\n"
                                          "ErrorLog " +
                                          d +
                                          "/log/error_log\n"
                                          "AccessLog " +
                                          d +
                                          "/log/access_log\n"
                                          "PageLog " +
                                          d +
                                          "/log/page_log\n"
                                          "Printcap " +
                                          d + "/printcap\n");
    // Backend arguments: device-uri job user title copies options [file]. Run
    // without arguments it lists no devices. Mode 0700: a scheduler running as
    // root runs it as root, as it does any backend nobody else may write.
    const std::string backend = d + "/bin/backend/kvtcapture";
    writeFile(backend,
              "#!/bin/sh\n"
              "[ $# -eq 0 ] && exit 0\n"
              "out=\"${DEVICE_URI#*:}\"\n"
              "if [ -n \"$6\" ]; then cat -- \"$6\"; else cat; fi > \"$out.part\" && mv -f -- \"$out.part\" "
              "\"$out\"\n");
    std::filesystem::permissions(backend, std::filesystem::perms::owner_all);
  }

  void startScheduler() {
    const std::string log = dir_.file("cupsd.out");
    std::string conf = dir_.file("cupsd.conf"), files = dir_.file("cups-files.conf");
    std::vector<std::string> args = {programs_[0], "-f", "-c", conf, "-s", files};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    int err = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) GTEST_SKIP() << "cupsd cannot be started: " << std::strerror(err);

    const std::string ask = shellQuote(programs_[2]) + " -h " + shellQuote(socket_) + " -r 2>&1";
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (true) {
      int status;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        GTEST_SKIP() << "cupsd stopped at start: " << tail(readFile(log)) << schedulerLog();
      }
      std::string said;
      if (runCommand(ask, &said) == 0 && said.find("is running") != std::string::npos) return;
      if (std::chrono::steady_clock::now() > deadline)
        GTEST_SKIP() << "cupsd did not answer on " << socket_ << ": " << tail(readFile(log)) << schedulerLog();
      std::this_thread::sleep_for(50ms);
    }
  }

  std::string schedulerLog() const { return "\nscheduler log:\n" + tail(readFile(dir_.file("log/error_log"))); }

  // Waits for the backend to deliver the job; false after the deadline.
  bool waitForOutput() const {
    auto deadline = std::chrono::steady_clock::now() + 15s;
    while (!std::filesystem::exists(output_)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(50ms);
    }
    return true;
  }

  TempDir dir_;
  std::vector<std::string> programs_;  // cupsd, lpadmin, lpstat
  std::string socket_;
  std::string output_;
  pid_t pid_ = -1;
};

TEST_F(CupsTest, RawQueueDeliversTheBytesUnchanged) {
  // Printer escapes, NUL and 0xFF bytes, every byte value, several times over.
  std::string bytes =
      "\x1b@\x1b"
      "E PAYMENT RECEIPT\x1b"
      "F\r\n";
  bytes += std::string(3, '\0') +
           "\xff\xff\x1b"
           "-1\r\n\f";
  for (int round = 0; round < 64; ++round)
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>((b + round) & 0xff);
  bytes += "\x1b@";

  auto sink = sinkFor("|lp -h " + socket_ + " -d " + kQueue + " -o raw");
  EXPECT_TRUE(sink->status().ready()) << sink->status().detail;
  sink->open();
  sink->write(bytes);
  ASSERT_NO_THROW(sink->close()) << schedulerLog();

  ASSERT_TRUE(waitForOutput()) << "the job did not arrive" << schedulerLog();
  std::string arrived = readFile(output_);
  EXPECT_EQ(arrived.size(), bytes.size());
  EXPECT_TRUE(arrived == bytes) << "the bytes that arrived differ from those sent";
}

TEST_F(CupsTest, UnknownQueueFailsThePrintout) {
  auto sink = sinkFor(std::string("|lp -h ") + socket_ + " -d no_such_queue -o raw");
  sink->open();
  sink->write("abc");
  try {
    sink->close();
    ADD_FAILURE() << "lp accepted a job for a queue that does not exist";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("lp:"), std::string::npos) << e.what();
  }
}

TEST_F(CupsTest, KvtPrintInThePipelineSendsTheQueueAPdf) {
  // The setting an office uses for a laser printer on its spooler, with this
  // build's kvt-print first on PATH.
  const char* path = std::getenv("PATH");
  const std::string savedPath = path ? path : "";
  setenv("PATH", (std::string(KVT_BIN_DIR) + ":" + savedPath).c_str(), 1);
  auto sink = sinkFor("|kvt-print | lp -h " + socket_ + " -d " + kQueue + " -o raw");
  EXPECT_TRUE(sink->status().ready()) << sink->status().detail;
  sink->open();
  sink->write(
      "\x1br2\x1b"
      "E PAYMENT RECEIPT\x1b"
      "F\x1br0\r\n\r\n  Total $1,339.56\r\n\f");
  sink->write("second page\r\n");
  EXPECT_NO_THROW(sink->close()) << schedulerLog();
  setenv("PATH", savedPath.c_str(), 1);

  ASSERT_TRUE(waitForOutput()) << "the job did not arrive" << schedulerLog();
  const std::string arrived = readFile(output_);
  ASSERT_EQ(arrived.rfind("%PDF-", 0), 0u) << "not a PDF: " << arrived.substr(0, 40);
  EXPECT_NE(arrived.find("%%EOF"), std::string::npos) << "the PDF is cut short";
  if (findProgram("pdfinfo", true).empty() || findProgram("pdftotext", true).empty()) return;
  writeFile(dir_.file("arrived.pdf"), arrived);
  std::string said;
  ASSERT_EQ(runCommand("pdfinfo " + shellQuote(dir_.file("arrived.pdf")) + " 2>&1", &said), 0) << said;
  EXPECT_NE(said.find("Pages:           2\n"), std::string::npos) << said;
  said.clear();
  ASSERT_EQ(runCommand("pdftotext -layout " + shellQuote(dir_.file("arrived.pdf")) + " - 2>&1", &said), 0) << said;
  EXPECT_NE(said.find("PAYMENT RECEIPT"), std::string::npos) << said;
  EXPECT_NE(said.find("Total $1,339.56"), std::string::npos) << said;
  EXPECT_NE(said.find("second page"), std::string::npos) << said;
}

}  // namespace
}  // namespace kvt::printer
