/*
 * These tests check ByteFile against real files, each in a fresh temporary directory that is also
 * the working directory, so bare file names are enough. They cover opening and creating, file
 * permissions, replacing a whole file, reads and writes by 1-based position, and records stored
 * through a layout. Many results are checked by reading the raw file back with readFile, so a
 * ByteFile that misreads its own writes can't pass. Two layouts serve the record tests: one of
 * text alone, and one with numbers, where short or damaged images matter.
 */
#include "runtime/store/bytefile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/files.h"
#include "testing/temp_dir.h"

namespace kvt {
namespace {

using kvt::testing::readFile;
using kvt::testing::TempDir;
using kvt::testing::writeFile;

// The buffer starts as question marks, so a byte that get leaves unfilled shows up in the
// comparison instead of passing for a blank. A failed status is reported but doesn't stop the
// caller.
std::string read(ByteFile& f, std::int64_t position, std::size_t length) {
  std::string s(length, '?');
  Status st = f.get(position, s.data(), length);
  EXPECT_TRUE(st.ok()) << st.text();
  return s;
}

// The modem settings record.
struct CommSettings {
  Str<5> BAUD_RATE;
  Str<1> COM_PORT;
  Str<3> AREA_CODE;
  Str<3> DIAL_PREFIX;
};

const Layout& commLayout() {
  // The last argument matches the image length: 5 + 1 + 3 + 3 = 12 bytes. The layout is built on
  // the first call and shared from then on, so callers that need a variant must copy it.
  static const Layout l = layoutOf<CommSettings>("COMM.SET", "", 12)
                              .field(KVT_FIELD(CommSettings, BAUD_RATE))
                              .field(KVT_FIELD(CommSettings, COM_PORT))
                              .field(KVT_FIELD(CommSettings, AREA_CODE))
                              .field(KVT_FIELD(CommSettings, DIAL_PREFIX))
                              .byteFile()
                              .build();
  return l;
}

// A byte file with numbers, whose image is 4 + 4 + 2 bytes.
struct Mixed {
  Str<4> CODE;
  Long COUNT;
  Decimal<3, 0> RATE;
};

const Layout& mixedLayout() {
  static const Layout l = layoutOf<Mixed>("MIXED.SET", "", 10)
                              .field(KVT_FIELD(Mixed, CODE))
                              .field(KVT_FIELD(Mixed, COUNT))
                              .field(KVT_FIELD(Mixed, RATE))
                              .byteFile()
                              .build();
  return l;
}

TEST(ByteFileTest, OpenAndCreateReportErrorsNamingTheFile) {
  TempDir dir;
  ByteFile f;
  Status s = f.open("COMM.SET");
  EXPECT_TRUE(s.isFileNotFound()) << s.text();
  EXPECT_NE(s.text().find("COMM.SET"), std::string::npos) << s.text();
  EXPECT_FALSE(f.isOpen());

  char b[4];
  EXPECT_TRUE(f.get(1, b, sizeof b).isNotOpen());
  EXPECT_TRUE(f.put(1, "x", 1).isNotOpen());

  // create on an existing name must fail without truncating it, so the file gets contents first
  // and they are read back after the refusal.
  ASSERT_TRUE(f.create("COMM.SET").ok());
  ASSERT_TRUE(f.put(1, "02400", 5).ok());
  f.close();

  ByteFile other;
  s = other.create("COMM.SET");
  EXPECT_TRUE(s.isFileExists()) << s.text();
  EXPECT_NE(s.text().find("COMM.SET"), std::string::npos) << s.text();
  EXPECT_EQ(readFile("COMM.SET"), "02400");

  // A directory exists but can't serve as a byte file, so the result is a bad file, not a missing
  // one.
  ASSERT_EQ(mkdir("SUB.SET", 0700), 0);
  EXPECT_TRUE(other.open("SUB.SET").isBadFile());
}

TEST(ByteFileTest, CreateGivesOwnerAndGroupReadWriteWhateverTheUmask) {
  TempDir dir;
  for (mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0}}) {
    std::string name = "F" + std::to_string(mask) + ".SET";
    mode_t old = umask(mask);
    ByteFile f;
    Status s = f.create(name);
    // The mask belongs to the whole process, so it is put back before any assertion can leave the
    // test.
    umask(old);
    ASSERT_TRUE(s.ok()) << s.text();
    struct stat st;
    ASSERT_EQ(stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0660u) << "umask " << std::oct << mask;
    EXPECT_EQ(st.st_size, 0);
  }
}

TEST(ByteFileTest, ReplaceWritesTheWholeFileAnewAndLeavesNothingBeside) {
  TempDir dir;
  // The old text is longer than the new one, so an overwrite without truncation would leave a
  // visible tail.
  writeFile("LEDGER.TXT", "a longer first version\n");
  const mode_t old = umask(077);
  ASSERT_TRUE(ByteFile::replace("LEDGER.TXT", "short\n"));
  ASSERT_TRUE(ByteFile::replace("EMPTY.TXT", ""));
  umask(old);
  EXPECT_EQ(readFile("LEDGER.TXT"), "short\n");
  EXPECT_EQ(readFile("EMPTY.TXT"), "");
  struct stat st;
  ASSERT_EQ(stat("LEDGER.TXT", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0660u);
  // Listing the directory would reveal a leftover temporary file. The iteration order is
  // unspecified, hence the sort.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(".")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"EMPTY.TXT", "LEDGER.TXT"}));
  // A name that cannot be written: the error names the file, nothing is left behind.
  Status s = ByteFile::replace("missing/LEDGER.TXT", "x");
  EXPECT_TRUE(s.isFileNotFound());
  EXPECT_EQ(s.text(), "File Not Found: missing/LEDGER.TXT");
}

TEST(ByteFileTest, ReadsByPositionWithBlanksBeyondTheEnd) {
  TempDir dir;
  ByteFile f;
  ASSERT_TRUE(f.create("COMM.SET").ok());
  EXPECT_EQ(read(f, 1, 12), std::string(12, ' '));  // an empty file reads blank

  ASSERT_TRUE(f.put(1, "024001305", 9).ok());
  ASSERT_TRUE(f.put(6, "2", 1).ok());  // overwrites in place
  struct Case {
    std::int64_t position;
    std::size_t length;
    std::string bytes;
  };
  // The file now holds the nine bytes 024002305. Reading 5 bytes at position 8 gives the last two,
  // 05, and three blanks. A read wholly past the end still succeeds.
  const Case cases[] = {
      {1, 9, "024002305"}, {6, 1, "2"}, {7, 3, "305"}, {8, 5, "05   "}, {10, 3, "   "}, {1000, 2, "  "}, {1, 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(read(f, c.position, c.length), c.bytes) << "at " << c.position;

  char b[2];
  // Positions count from 1: 0 is a fault of the caller.
  EXPECT_THROW(f.get(0, b, sizeof b), std::logic_error);
  EXPECT_THROW(f.put(0, "x", 1), std::logic_error);
  // This also shows that the read at position 1000 didn't lengthen the file and the refused put
  // wrote nothing.
  EXPECT_EQ(readFile("COMM.SET"), "024002305");  // no header, nothing but the bytes written

  // Written bytes are in the file for the next open.
  f.close();
  ASSERT_TRUE(f.open("COMM.SET").ok());
  EXPECT_EQ(read(f, 1, 12), "024002305   ");
}

TEST(ByteFileTest, PutFailsOnAFileOpenedForReadingOnly) {
  if (geteuid() == 0) GTEST_SKIP() << "the superuser may write any file";
  TempDir dir;
  writeFile("COMM.SET", "02400");
  ASSERT_EQ(chmod("COMM.SET", 0440), 0);
  ByteFile f;
  // Opening succeeds without write permission; only the later put reports the denial.
  ASSERT_TRUE(f.open("COMM.SET").ok());
  EXPECT_EQ(read(f, 1, 5), "02400");
  EXPECT_TRUE(f.put(1, "9", 1).isAccessDenied());
  EXPECT_EQ(readFile("COMM.SET"), "02400");
}

TEST(ByteFileTest, RecordsRoundTripAsTheirImageAtPositionOne) {
  TempDir dir;
  ByteFile f;
  ASSERT_TRUE(f.create("COMM.SET").ok());
  CommSettings comm;
  comm.BAUD_RATE = "02400";
  comm.COM_PORT = "2";
  comm.AREA_CODE = "305";
  comm.DIAL_PREFIX = "9";
  ASSERT_TRUE(f.writeRecord(commLayout(), &comm).ok());
  // Fields follow each other without separators, and the one-character prefix is padded with
  // blanks to its width of 3.
  EXPECT_EQ(readFile("COMM.SET"),
            "024002305"
            "9  ");

  CommSettings back;
  // A stale value that the read has to overwrite.
  back.BAUD_RATE = "XXXXX";
  ASSERT_TRUE(f.readRecord(commLayout(), &back).ok());
  EXPECT_TRUE(commLayout().equal(&back, &comm));

  // The store's layouts are not byte files.
  Layout keyed = commLayout();
  keyed.byteFile = false;
  EXPECT_THROW(f.readRecord(keyed, &back), std::logic_error);
  EXPECT_THROW(f.writeRecord(keyed, &back), std::logic_error);
}

TEST(ByteFileTest, ShortFilesReadAsAClearedRecordAndBadImagesAreRefused) {
  TempDir dir;
  Mixed full;
  full.CODE = "WXYZ";
  full.COUNT = -7;
  full.RATE = 123;
  const std::vector<std::uint8_t> image = mixedLayout().image(&full);
  const std::string fullImage(image.begin(), image.end());

  struct Case {
    const char* name;
    std::string file;
    bool (Status::*result)() const;  // the predicate the result satisfies
    std::string code4;
    Long count;
    std::int64_t rate;
  };
  // Fields beyond the end of the file come back cleared: blanks for text, zero for numbers. The
  // 8-byte prefix holds CODE and COUNT, so only RATE is cleared. In the last case all 10 bytes are
  // present, but two blanks are no valid decimal; the read is refused and the record keeps its old
  // values, even CODE and COUNT, whose bytes were good.
  const Case cases[] = {
      {"empty", "", &Status::ok, "    ", 0, 0},
      {"text only", "AB", &Status::ok, "AB  ", 0, 0},
      {"up to the decimal", fullImage.substr(0, 8), &Status::ok, "WXYZ", -7, 0},
      {"full", fullImage, &Status::ok, "WXYZ", -7, 123},
      {"blank decimal", fullImage.substr(0, 8) + "  ", &Status::isBadFile, "old ", 99, 5},
  };
  for (const Case& c : cases) {
    writeFile("MIXED.SET", c.file);
    ByteFile f;
    ASSERT_TRUE(f.open("MIXED.SET").ok());
    Mixed rec;
    // Non-default values tell a cleared field from one the read never touched.
    rec.CODE = "old";
    rec.COUNT = 99;
    rec.RATE = 5;
    Status s = f.readRecord(mixedLayout(), &rec);
    EXPECT_TRUE((s.*c.result)()) << c.name << ": " << s.text();
    EXPECT_EQ(rec.CODE.str(), c.code4) << c.name;
    EXPECT_EQ(rec.COUNT, c.count) << c.name;
    EXPECT_EQ(rec.RATE.raw(), c.rate) << c.name;
  }
}

}  // namespace
}  // namespace kvt
