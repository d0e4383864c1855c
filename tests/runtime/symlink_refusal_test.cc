// Nothing the runtime writes goes through a symbolic link: a link planted at each
// name it writes (the printer file, a printer path, a PDF folder, a byte file
// replaced whole such as ACC_LGR.TXT, a data file it creates or opens, a wait
// mark) is refused with the file's name and one wording, and what the link
// points to stays as it was. Real files in a temporary directory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include <gtest/gtest.h>

#include "runtime/print/printer.h"
#include "runtime/store/bytefile.h"
#include "runtime/store/store.h"
#include "runtime/store/wait_mark.h"
#include "shared/records/account.h"
#include "testing/files.h"
#include "testing/temp_dir.h"

namespace kvt {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

constexpr const char* kRefusal = "is a symbolic link; not written";
const std::string kTargetText = "another user's file\n";

// A printout through a sink: "" when it went through, else the error's text.
std::string printThrough(printer::Sink& sink) {
  try {
    sink.open();
    sink.write("PRINTED BYTES\r\n");
    sink.close();
  } catch (const printer::Error& e) {
    return e.what();
  }
  return "";
}

// One name the printer writes, the KVT_PRINTER setting that names it.
struct PrinterCase {
  const char* what;
  const char* setting;
  const char* link;  // the name the link is planted at
};

const PrinterCase kPrinterCases[] = {
    {"the default PRINTER.OUT", "", "PRINTER.OUT"},
    {"a file the setting names", "printouts.txt", "printouts.txt"},
    {"a file in a folder the setting names", "spool/printouts.txt", "spool/printouts.txt"},
};

TEST(SymlinkRefusal, ThePrinterFileIsNeverWrittenThroughALink) {
  for (const PrinterCase& c : kPrinterCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fs::create_directory("spool");
    writeFile("target", kTargetText);
    fs::create_symlink(dir.file("target"), c.link);
    auto sink = printer::sinkFor(c.setting);
    const printer::Status st = sink->status();
    EXPECT_FALSE(st.ready());
    EXPECT_NE(st.detail.find(std::string(c.link) + ": " + kRefusal), std::string::npos) << st.detail;
    const std::string failure = printThrough(*sink);
    EXPECT_NE(failure.find(std::string(c.link) + ": " + kRefusal), std::string::npos) << failure;
    EXPECT_EQ(readFile("target"), kTargetText);
    EXPECT_TRUE(fs::is_symlink(c.link));
  }
}

TEST(SymlinkRefusal, ALinkThatPointsNowhereMakesNoFileWhereItPoints) {
  TempDir dir;
  fs::create_symlink(dir.file("made-by-the-link"), "PRINTER.OUT");
  auto sink = printer::sinkFor("");
  EXPECT_FALSE(sink->status().ready());
  EXPECT_NE(printThrough(*sink).find(kRefusal), std::string::npos);
  EXPECT_FALSE(fs::exists(dir.file("made-by-the-link")));
}

// A device is printed to only when it is named itself: a link to one is a name
// that could be pointed anywhere.
TEST(SymlinkRefusal, ALinkToACharacterDeviceIsRefusedLikeAnyLink) {
  TempDir dir;
  fs::create_symlink("/dev/null", "lp");
  auto sink = printer::sinkFor(dir.file("lp"));
  const printer::Status st = sink->status();
  EXPECT_FALSE(st.ready());
  EXPECT_NE(st.detail.find(kRefusal), std::string::npos) << st.detail;
  EXPECT_NE(printThrough(*sink).find(kRefusal), std::string::npos);
}

TEST(SymlinkRefusal, AFifoAtThePrinterFileIsRefusedWithoutWaiting) {
  TempDir dir;
  ASSERT_EQ(mkfifo("PRINTER.OUT", 0600), 0);
  auto sink = printer::sinkFor("");
  // Without a reader, an open for writing that waited would never return.
  auto printed = std::async(std::launch::async, [&] { return printThrough(*sink); });
  int reader = -1;
  if (printed.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the open waits on the FIFO";
    reader = ::open("PRINTER.OUT", O_RDONLY | O_NONBLOCK);  // lets it go, so that the test ends
  }
  const std::string failure = printed.get();
  if (reader >= 0) ::close(reader);
  EXPECT_NE(failure.find("PRINTER.OUT: is not a regular file; not written"), std::string::npos) << failure;
}

TEST(SymlinkRefusal, APdfFolderThatIsALinkGetsNoPrintout) {
  TempDir dir;
  fs::create_directory("elsewhere");
  fs::create_symlink(dir.file("elsewhere"), "printouts");
  auto sink = printer::sinkFor("pdf:" + dir.file("printouts"));
  const printer::Status st = sink->status();
  EXPECT_FALSE(st.ready());
  EXPECT_NE(st.detail.find(kRefusal), std::string::npos) << st.detail;
  EXPECT_NE(printThrough(*sink).find(kRefusal), std::string::npos);
  EXPECT_TRUE(fs::is_empty("elsewhere"));
}

// ---------------------------------------------------------------------------
// Byte files: ACC_LGR.TXT is written whole by ByteFile::replace().

TEST(SymlinkRefusal, AByteFileWrittenWholeRefusesALinkAtItsName) {
  TempDir dir;
  writeFile("target", kTargetText);
  fs::create_symlink(dir.file("target"), "ACC_LGR.TXT");
  Status st = ByteFile::replace("ACC_LGR.TXT", "LEDGER LINE\n");
  EXPECT_TRUE(st.isBadFile());
  EXPECT_NE(st.text().find(std::string("ACC_LGR.TXT: ") + kRefusal), std::string::npos) << st.text();
  EXPECT_EQ(readFile("target"), kTargetText);
  EXPECT_TRUE(fs::is_symlink("ACC_LGR.TXT")) << "the link is left for whoever looks into it";
  EXPECT_FALSE(fs::exists(fs::path(dir.path()) / ("ACC_LGR.TXT.new" + std::to_string(getpid()))));
}

TEST(SymlinkRefusal, AByteFileReachedThroughALinkIsReadButNeverWritten) {
  TempDir dir;
  writeFile("target", "0123456789AB");
  fs::create_symlink(dir.file("target"), "COMM.SET");
  ByteFile f;
  ASSERT_TRUE(f.open("COMM.SET"));
  char got[4];
  ASSERT_TRUE(f.get(1, got, 4));
  EXPECT_EQ(std::string(got, 4), "0123");
  Status st = f.put(1, "XXXX", 4);
  EXPECT_TRUE(st.isBadFile());
  EXPECT_NE(st.text().find(std::string("COMM.SET: ") + kRefusal), std::string::npos) << st.text();
  f.close();
  EXPECT_EQ(readFile("target"), "0123456789AB");
  ByteFile made;
  st = made.create("COMM.SET");
  EXPECT_NE(st.text().find(std::string("COMM.SET: ") + kRefusal), std::string::npos) << st.text();
}

// ---------------------------------------------------------------------------
// Data files.

TEST(SymlinkRefusal, AMissingDataFileWhoseNameIsALinkIsNeitherCreatedNorOpened) {
  TempDir dir;
  fs::create_symlink(dir.file("made-by-the-link"), "ACCOUNT.DAT");
  Account ACC;
  RecordFile ACCOUNT(ACC);
  const std::function<Status()> calls[] = {[&] { return ACCOUNT.openOrCreate(); }, [&] { return ACCOUNT.create(); }};
  for (const std::function<Status()>& call : calls) {
    Status st = call();
    EXPECT_TRUE(st.isBadFile()) << st.text();
    EXPECT_NE(st.text().find(std::string("ACCOUNT.DAT (") + kRefusal), std::string::npos) << st.text();
    EXPECT_FALSE(ACCOUNT.isOpen());
    EXPECT_FALSE(fs::exists(dir.file("made-by-the-link")));
  }
}

TEST(SymlinkRefusal, ADataFileWhoseNameIsALinkToAnotherDataFileIsNotOpened) {
  TempDir dir;
  fs::create_directory("other");
  Account ACC;
  {
    RecordFile made(ACC);
    fs::current_path("other");
    ASSERT_TRUE(made.create());
    made.clear();
    ACC.ACCT_ID = 1;
    ASSERT_TRUE(made.add());
    fs::current_path(dir.path());
  }
  const std::string before = readFile("other/ACCOUNT.DAT");
  fs::create_symlink(dir.file("other/ACCOUNT.DAT"), "ACCOUNT.DAT");
  RecordFile ACCOUNT(ACC);
  Status st = ACCOUNT.open();
  EXPECT_TRUE(st.isBadFile()) << st.text();
  EXPECT_NE(st.text().find(kRefusal), std::string::npos) << st.text();
  EXPECT_FALSE(ACCOUNT.isOpen());
  EXPECT_EQ(ACCOUNT.add().code(), kNotOpen);
  EXPECT_EQ(readFile("other/ACCOUNT.DAT"), before);
}

// ---------------------------------------------------------------------------
// Wait marks: the side file ACCOUNT.DAT-wait.

// Whether any open file description holds a lock on byte 0 of the file at path.
bool lockedByAnyone(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock l {};
  l.l_type = F_WRLCK;
  l.l_whence = SEEK_SET;
  l.l_len = 1;
  const bool locked = fcntl(fd, F_OFD_GETLK, &l) == 0 && l.l_type != F_UNLCK;
  ::close(fd);
  return locked;
}

TEST(SymlinkRefusal, AWaitMarkNeverLocksWhatALinkAtItsSideFilePointsTo) {
  TempDir dir;
  writeFile("target", kTargetText);
  fs::create_symlink(dir.file("target"), "ACCOUNT.DAT-wait");
  WaitMark waiting(dir.file("ACCOUNT.DAT"));
  waiting.announce();
  EXPECT_FALSE(waiting.announced()) << "a link is no mark";
  EXPECT_FALSE(lockedByAnyone(dir.file("target")));
  WaitMark holder(dir.file("ACCOUNT.DAT"));
  EXPECT_FALSE(holder.othersWaiting());
  EXPECT_EQ(readFile("target"), kTargetText);
  EXPECT_TRUE(fs::is_symlink("ACCOUNT.DAT-wait"));
}

TEST(SymlinkRefusal, AFifoAtAWaitMarksSideFileKeepsNobodyWaiting) {
  TempDir dir;
  ASSERT_EQ(mkfifo("ACCOUNT.DAT-wait", 0600), 0);
  auto asked = std::async(std::launch::async, [&] {
    WaitMark waiting(dir.file("ACCOUNT.DAT"));
    waiting.announce();
    WaitMark holder(dir.file("ACCOUNT.DAT"));
    return waiting.announced() || holder.othersWaiting();
  });
  int writer = -1;
  if (asked.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "a mark waits on the FIFO";
    writer = ::open("ACCOUNT.DAT-wait", O_WRONLY | O_NONBLOCK);  // lets it go, so that the test ends
  }
  const bool marked = asked.get();
  if (writer >= 0) ::close(writer);
  EXPECT_FALSE(marked);
}

}  // namespace
}  // namespace kvt
