// The pdf: printer setting: each printout one new PDF file in the folder, named
// by the program clock and the program (never by what is printed), created
// 0660 and never over a file or through a link that is there; the paper from
// KVT_PAGE_SIZE; the printer-ready check on the folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/base/clock.h"
#include "runtime/base/date.h"
#include "runtime/print/printer.h"
#include "testing/files.h"
#include "testing/temp_dir.h"

namespace kvt::printer {
namespace {

namespace fs = std::filesystem;

class PdfPrinter : public ::testing::Test {
 protected:
  void SetUp() override {
    clock::setFixed({*dayNumber(2026, 11, 30), 14 * 3600 + 25 * 60 + 1});
    unsetenv("KVT_PAGE_SIZE");
    fs::create_directory(out);
  }
  void TearDown() override {
    clock::useSystem();
    unsetenv("KVT_PAGE_SIZE");
  }

  static void print(Sink& sink, const std::string& bytes) {
    sink.open();
    sink.write(bytes);
    sink.close();
  }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(out)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static mode_t modeOf(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }

  testing::TempDir dir;
  const std::string out = dir.file("pdfs");
  const std::string stem = out + "/20261130-142501-" + program_invocation_short_name;
};

TEST_F(PdfPrinter, EachPrintoutIsANewFileNamedByTimeAndProgram) {
  const mode_t saved = ::umask(077);
  auto sink = sinkFor("pdf:" + out);
  EXPECT_TRUE(sink->status().ready()) << sink->status().detail;
  print(*sink,
        "\x1B"
        "E../../escaped\x1B"
        "F\r\n/etc/passwd\f");
  print(*sink, "second");
  clock::advance(1);
  print(*sink, "third");
  ::umask(saved);

  const std::string name = fs::path(stem).filename().string();
  EXPECT_EQ(files(),
            (std::vector<std::string>{name + "-2.pdf", name + ".pdf",
                                      "20261130-142502-" + std::string(program_invocation_short_name) + ".pdf"}));
  for (const std::string& f : files()) {
    EXPECT_EQ(modeOf(out + "/" + f), mode_t(0660)) << f;
    EXPECT_EQ(testing::readFile(out + "/" + f).rfind("%PDF-", 0), 0u) << f;
  }
  EXPECT_FALSE(fs::exists(dir.file("escaped")));
}

TEST_F(PdfPrinter, NeverWritesOverAFileOrThroughALink) {
  testing::writeFile(stem + ".pdf", "a file that was there");
  testing::writeFile(dir.file("target"), "the link's target");
  fs::create_symlink(dir.file("target"), stem + "-2.pdf");
  auto sink = sinkFor("pdf:" + out);
  print(*sink, "printed");
  EXPECT_EQ(testing::readFile(stem + ".pdf"), "a file that was there");
  EXPECT_EQ(testing::readFile(dir.file("target")), "the link's target");
  EXPECT_EQ(testing::readFile(stem + "-3.pdf").rfind("%PDF-", 0), 0u);
}

TEST_F(PdfPrinter, ThePaperComesFromKvtPageSize) {
  setenv("KVT_PAGE_SIZE", "a4", 1);
  auto sink = sinkFor("pdf:" + out);
  print(*sink, "on A4");
  EXPECT_NE(testing::readFile(stem + ".pdf").find("/MediaBox [ 0 0 595.2"), std::string::npos);

  setenv("KVT_PAGE_SIZE", "tabloid", 1);
  const Status s = sink->status();
  EXPECT_FALSE(s.ready());
  EXPECT_NE(s.detail.find("KVT_PAGE_SIZE"), std::string::npos) << s.detail;
  EXPECT_THROW(sink->open(), Error);
}

TEST_F(PdfPrinter, TheReadyCheckLooksAtTheFolderAndCreatesNothing) {
  testing::writeFile(dir.file("plain"), "");
  const struct {
    std::string setting;
    const char* says;
  } cases[] = {
      {"pdf:", "no folder"},
      {"pdf:" + dir.file("missing"), "No such file"},
      {"pdf:" + dir.file("plain"), "not a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    auto sink = sinkFor(c.setting);
    const Status s = sink->status();
    EXPECT_FALSE(s.ready());
    EXPECT_TRUE(s.ioError);
    EXPECT_NE(s.detail.find(c.says), std::string::npos) << s.detail;
    EXPECT_THROW(print(*sink, "x"), Error);
  }
  auto sink = sinkFor("pdf:" + out);
  EXPECT_TRUE(sink->status().ready());
  EXPECT_TRUE(files().empty());
  EXPECT_FALSE(fs::exists(dir.file("missing")));
}

TEST_F(PdfPrinter, AnOpenPrintoutIsWrittenWhenTheSinkGoesAway) {
  {
    auto sink = sinkFor("pdf:" + out);
    sink->open();
    sink->write("cut short");
    EXPECT_THROW(sink->open(), Error);
  }
  EXPECT_EQ(files().size(), 1u);
  auto sink = sinkFor("pdf:" + out);
  EXPECT_THROW(sink->write("not open"), Error);
  EXPECT_NO_THROW(sink->close());
  EXPECT_EQ(files().size(), 1u);
}

}  // namespace
}  // namespace kvt::printer
