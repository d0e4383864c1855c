// The printer sinks against real files, real commands and real character devices.
#include "runtime/print/printer.h"

#include <gtest/gtest.h>
#include <linux/lp.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/files.h"
#include "testing/temp_dir.h"

namespace kvt::printer {
namespace {

using kvt::testing::readFile;
using kvt::testing::TempDir;
using kvt::testing::writeFile;

// Every byte value, printer escapes among them.
std::string allBytes() {
  std::string s;
  // The counter is an int because an 8-bit one would wrap after 255 and never end the loop.
  // Appending by character keeps the zero byte.
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  return s +
         "\x1b@\x1b"
         "E\x00\xff\r\n\f" +
         std::string(1, '\0');
}

// If write() throws, close() is skipped and the caller still has the sink to close.
void printJob(Sink& sink, const std::string& bytes) {
  sink.open();
  sink.write(bytes);
  sink.close();
}

// The message of the Error one printout throws, or "" when it goes through.
std::string failureOf(Sink& sink, const std::string& bytes) {
  try {
    printJob(sink, bytes);
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

// ---------------------------------------------------------------------------
// Files

TEST(PrinterFile, DefaultIsPrinterOutInTheCurrentDirectoryAppendedJobByJob) {
  TempDir dir;
  // This umask would cut a plain 0660 creation to 0640, so the mode checked below shows that the
  // sink gives the group write access regardless. The umask belongs to the whole process and is
  // put back before the assertions.
  mode_t saved = umask(022);
  auto sink = sinkFor("");
  EXPECT_TRUE(sink->status().ready()) << sink->status().detail;
  EXPECT_FALSE(std::filesystem::exists(dir.file("PRINTER.OUT"))) << "status() must not create the file";
  printJob(*sink, "first\r\n");
  printJob(*sink, allBytes());
  umask(saved);
  // The sink gets no path, so finding the file here also relies on TempDir being the current
  // directory.
  EXPECT_EQ(readFile(dir.file("PRINTER.OUT")), "first\r\n" + allBytes());
  struct stat st;
  ASSERT_EQ(stat(dir.file("PRINTER.OUT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0660u);
}

TEST(PrinterFile, DefaultFileFollowsTheDirectoryAtOpen) {
  TempDir dir;
  auto sink = sinkFor("");
  std::filesystem::create_directory("office");
  // The sink already exists when the directory changes, so a path fixed at construction would put
  // the file one level up.
  std::filesystem::current_path("office");
  printJob(*sink, "x");
  EXPECT_EQ(readFile(dir.file("office/PRINTER.OUT")), "x");
}

TEST(PrinterFile, ExplicitPathAppendsToAnExistingFile) {
  TempDir dir;
  writeFile("office.prn", "kept|");
  auto sink = sinkFor(dir.file("office.prn"));
  EXPECT_TRUE(sink->status().ready());
  printJob(*sink, "new");
  // The relative and the absolute name reach the same file; the old content must stay in front.
  EXPECT_EQ(readFile("office.prn"), "kept|new");
  EXPECT_FALSE(std::filesystem::exists("PRINTER.OUT"));
}

TEST(PrinterFile, UnwritablePathIsNotReadyAndDoesNotOpen) {
  TempDir dir;
  writeFile("plain", "");
  std::filesystem::create_directory("adir");
  const std::vector<std::string> paths = {
      dir.file("missing-dir/out.prn"),  // its directory does not exist
      dir.file("plain/out.prn"),        // a file where the directory should be
      dir.file("adir"),                 // a directory
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    auto sink = sinkFor(path);
    Status s = sink->status();
    EXPECT_FALSE(s.ready());
    EXPECT_TRUE(s.ioError);
    EXPECT_NE(s.detail.find(path), std::string::npos) << s.detail;
    std::string failure = failureOf(*sink, "x");
    // A job that went through would give an empty message, which can't contain the path, so this
    // also proves that printing failed.
    EXPECT_NE(failure.find(path), std::string::npos) << failure;
  }
}

TEST(PrinterFile, WriteOutsideAPrintoutThrows) {
  TempDir dir;
  auto sink = sinkFor("");
  // The order is strict: write() needs an open printout and open() needs a closed sink, but a
  // surplus close() does nothing harmful.
  EXPECT_THROW(sink->write("x"), Error);
  sink->open();
  EXPECT_THROW(sink->open(), Error);
  sink->close();
  EXPECT_NO_THROW(sink->close());
}

// ---------------------------------------------------------------------------
// Commands

TEST(PrinterCommand, BytesReachTheCommandUnchanged) {
  TempDir dir;
  auto sink = sinkFor("|cat > out.bin");
  EXPECT_TRUE(sink->status().ready()) << sink->status().detail;
  // Larger than a pipe's buffer, so that the writes wait for the reader.
  std::string big;
  while (big.size() < (1u << 20)) big += allBytes();
  sink->open();
  // Both writes belong to one printout and so must reach the same run of the command, in order.
  sink->write(allBytes());
  sink->write(big);
  sink->close();  // waits for the command: the file is complete now
  EXPECT_EQ(readFile("out.bin"), allBytes() + big);
}

TEST(PrinterCommand, EachPrintoutIsOneRunOfTheCommand) {
  TempDir dir;
  auto sink = sinkFor("|cat > out.bin");
  printJob(*sink, "first job");
  printJob(*sink, "second job");
  // A single run fed both jobs would have left both texts in the file.
  EXPECT_EQ(readFile("out.bin"), "second job");  // the second run truncated it again
}

TEST(PrinterCommand, ACommandThatFailsOrStopsReadingThrowsAndTheProgramLivesOn) {
  TempDir dir;
  // Four MiB is far more than a pipe holds, so a command that quits early is sure to break the
  // write.
  const std::string big(4u << 20, 'x');
  struct Case {
    std::string setting;
    std::string bytes;
    std::string expected;  // in the message
  };
  // A bad exit status takes precedence over the broken pipe: head followed by exit 5 must report
  // status 5, and only the head that ends well is reported as having stopped reading. What the
  // command wrote to its standard error must be in the message too.
  const std::vector<Case> cases = {
      {"|exit 3", "abc", "status 3"},
      {"|cat >/dev/null; exit 4", "abc", "status 4"},
      {"|head -c 1 >/dev/null", big, "stopped reading"},
      {"|head -c 1 >/dev/null; exit 5", big, "status 5"},
      {"|kill -9 $$", big, "signal 9"},
      {"|echo 'lp: no such queue' >&2; exit 1", "abc", "lp: no such queue"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    auto sink = sinkFor(c.setting);
    std::string failure = failureOf(*sink, c.bytes);
    // The message names the command without the leading bar of the setting.
    EXPECT_NE(failure.find(c.setting.substr(1)), std::string::npos) << failure;
    EXPECT_NE(failure.find(c.expected), std::string::npos) << failure;
    EXPECT_NO_THROW(sink->close());  // the printout is over
  }
}

TEST(PrinterCommand, CommandStartsWithTheUsualSigpipeWhenTheProgramIgnoresIt) {
  TempDir dir;
  // An ignored signal would survive exec; pipelines inside the command rely on
  // SIGPIPE to end their writers.
  struct sigaction ignore {
  }, saved{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &saved);
  // $$ is the process ID of the shell that runs the command, so the mask read is the one the
  // command started with.
  printJob(*sinkFor("|grep SigIgn /proc/$$/status > ignored.txt"), "");
  sigaction(SIGPIPE, &saved, nullptr);
  std::string line = readFile("ignored.txt");  // "SigIgn:\t<hex mask>"
  ASSERT_NE(line.find(':'), std::string::npos) << line;
  unsigned long long mask = std::stoull(line.substr(line.find(':') + 1), nullptr, 16);
  // Signal n is bit n - 1 of the mask: SIGPIPE is 13 on common Linux platforms, so its bit is
  // 0x1000.
  EXPECT_EQ(mask & (1ull << (SIGPIPE - 1)), 0u) << line;
}

TEST(PrinterCommand, CommandGetsTheEnvironmentWithoutTheOwnerPassword) {
  TempDir dir;
  ASSERT_EQ(setenv("KVT_OWNER_PASSWORD", "not-for-the-spooler", 1), 0);
  // The second variable is the control: without it, a command given an empty environment would
  // pass the password checks as well.
  ASSERT_EQ(setenv("KVT_PRINT_TEST_MARK", "passed-on", 1), 0);
  // cat drains the job first, so that the write doesn't meet a closed pipe.
  printJob(*sinkFor("|cat > /dev/null; env > env.txt"), "bytes");
  unsetenv("KVT_OWNER_PASSWORD");
  unsetenv("KVT_PRINT_TEST_MARK");
  const std::string env = readFile("env.txt");
  EXPECT_NE(env.find("KVT_PRINT_TEST_MARK=passed-on\n"), std::string::npos) << env;
  EXPECT_EQ(env.find("KVT_OWNER_PASSWORD"), std::string::npos) << env;
  // The value is searched for by itself, in case it is passed on under another name.
  EXPECT_EQ(env.find("not-for-the-spooler"), std::string::npos) << env;
}

TEST(PrinterCommand, CommandOutputStaysOffTheScreen) {
  TempDir dir;
  // What the command says goes to its scratch file, not to our standard output.
  ::testing::internal::CaptureStdout();
  // cat copies the job to its output as well, so either the bytes or the message would show up in
  // the capture.
  printJob(*sinkFor("|cat; echo 'request id is q-1'"), "bytes");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST(PrinterCommand, StatusLooksForTheProgramWithoutRunningIt) {
  TempDir dir;
  struct Case {
    std::string setting;
    bool ready;
  };
  // The program is the first word after any blanks and variable assignments, found through PATH or
  // by its own path. A setting with no such word is not ready.
  const std::vector<Case> cases = {
      {"|touch ran", true},
      {"|/bin/sh -c 'touch ran'", true},
      {"|  LANG=C  touch ran", true},
      {"|kvt-no-such-program -d office -o raw", false},
      {"|/no/such/dir/lp -o raw", false},
      {"|" + dir.file("plain") + " -x", false},  // not executable
      {"|", false},
      {"|   ", false},
  };
  // The file must exist before the loop, so that its case fails for want of execute permission and
  // not because it is missing.
  writeFile("plain", "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    Status s = sinkFor(c.setting)->status();
    EXPECT_EQ(s.ready(), c.ready) << s.detail;
    if (!c.ready) {
      EXPECT_TRUE(s.ioError);
      EXPECT_FALSE(s.detail.empty());
    }
  }
  // The three ready commands would each have created this file if status() had run them.
  EXPECT_FALSE(std::filesystem::exists("ran"));
}

TEST(PrinterCommand, MissingCommandFailsWhenPrinting) {
  TempDir dir;
  auto sink = sinkFor("|kvt-no-such-program -d office");
  std::string failure = failureOf(*sink, "abc");
  // The shell itself starts, so the failure shows only in its exit status, 127 for a command not
  // found. An empty command is refused earlier, by open().
  EXPECT_NE(failure.find("status 127"), std::string::npos) << failure;
  EXPECT_THROW(sinkFor("|")->open(), Error);
}

// ---------------------------------------------------------------------------
// Character devices

TEST(PrinterDevice, DeviceWithoutAPrinterStatusIsNeverReady) {
  // /dev/null is a character device, so it is taken as a device printer; it
  // answers the parallel-port status query with ENOTTY.
  auto sink = sinkFor("/dev/null");
  // A failed query counts as an I/O error and is not taken for a ready printer.
  Status s = sink->status();
  EXPECT_FALSE(s.ready());
  EXPECT_TRUE(s.ioError);
  EXPECT_NE(s.detail.find("/dev/null"), std::string::npos) << s.detail;
  EXPECT_NE(s.detail.find("status"), std::string::npos) << s.detail;
  // It still takes the bytes: readiness is the printer-ready check's business.
  EXPECT_EQ(failureOf(*sink, allBytes()), "");
}

TEST(PrinterDevice, FailingDeviceWriteThrows) {
  // /dev/full refuses every write with ENOSPC.
  auto sink = sinkFor("/dev/full");
  std::string failure = failureOf(*sink, "abc");
  EXPECT_NE(failure.find("/dev/full"), std::string::npos) << failure;
  // The message must carry the system's reason as well as the device path.
  EXPECT_NE(failure.find(std::strerror(ENOSPC)), std::string::npos) << failure;
}

TEST(PrinterDevice, ParallelPortStatusBits) {
  // These three bits are set when all is well, while LP_POUTPA is set when paper is out. That is
  // why 0 below means busy and in error but not out of paper.
  constexpr int kReady = LP_PBUSY | LP_PERRORP | LP_PSELECD;  // not busy, no error, on line
  struct Case {
    int bits;
    bool paperOut, busy, ioError;
  };
  const std::vector<Case> cases = {
      {kReady, false, false, false},
      {kReady | LP_PACK, false, false, false},  // the acknowledge line says nothing
      {kReady | LP_POUTPA, true, false, false},
      {kReady & ~LP_PBUSY, false, true, false},
      {kReady & ~LP_PERRORP, false, false, true},
      {kReady & ~LP_PSELECD, false, false, true},
      {0, false, true, true},
      {LP_POUTPA, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    // The function takes plain bits, so no printer is needed to test the decoding.
    Status s = fromParallelPortStatus(c.bits);
    EXPECT_EQ(s.paperOut, c.paperOut);
    EXPECT_EQ(s.busy, c.busy);
    EXPECT_EQ(s.ioError, c.ioError);
    EXPECT_FALSE(s.timeout);
    // The detail is empty exactly when the status is ready.
    EXPECT_EQ(s.detail.empty(), s.ready()) << s.detail;
  }
}

// ---------------------------------------------------------------------------
// The program's printer

TEST(PrinterCurrent, ComesFromTheSettingAndCanBeReplaced) {
  TempDir dir;
  setenv("KVT_PRINTER", "|cat > from-setting.bin", 1);
  // Clearing the current sink makes the next current() read KVT_PRINTER again, so the variable has
  // to be set first.
  setCurrentForTesting(nullptr);
  printJob(current(), "one");
  EXPECT_EQ(readFile("from-setting.bin"), "one");
  EXPECT_TRUE(status().ready());

  setCurrentForTesting(sinkFor(dir.file("replaced.prn")));
  // KVT_PRINTER still names the command here, so this shows that a replacement wins over the
  // setting.
  printJob(current(), "two");
  EXPECT_EQ(readFile("replaced.prn"), "two");

  unsetenv("KVT_PRINTER");
  // The replacement would stay in force if only the variable were removed; both must go before the
  // default file is used.
  setCurrentForTesting(nullptr);
  printJob(current(), "three");
  EXPECT_EQ(readFile("PRINTER.OUT"), "three");
  // Later tests must not inherit a sink made here.
  setCurrentForTesting(nullptr);
}

}  // namespace
}  // namespace kvt::printer
