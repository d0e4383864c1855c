// The pdf: printer setting: each printout one new PDF file in the folder, named
// by the program, the printout's kind and the program clock (never by what is
// printed), created 0660 and never over a file or through a link that is there;
// envelopes on #10 envelope pages, labels one 4 x 1 inch label a page, other
// printouts on the paper of KVT_PAGE_SIZE; the printer-ready check on the
// folder. The pages are read back with pdfinfo and pdftotext (poppler-utils).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/base/clock.h"
#include "runtime/base/date.h"
#include "runtime/print/printer.h"
#include "testing/files.h"
#include "testing/temp_dir.h"
#include "testing/tmux.h"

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

  static void print(Sink& sink, const std::string& bytes, Kind kind = Kind::Printout) {
    if (kind == Kind::Printout) sink.open();
    else sink.openAs(kind);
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
  const std::string program = program_invocation_short_name;
  const std::string stem = out + "/" + program + "-printout-20261130-142501";
};

bool havePoppler() {
  return testing::runCommand("command -v pdftotext >/dev/null && command -v pdfinfo >/dev/null") == 0;
}

// What pdfinfo says of a PDF: "Pages:" and "Page size:" among its lines.
std::string info(const std::string& pdf) {
  std::string said;
  EXPECT_EQ(testing::runCommand("pdfinfo " + testing::shellQuote(pdf) + " 2>&1", &said), 0) << said;
  return said;
}

// The size of every page, "684 x 297" in points, one line a page.
std::string pageSizes(const std::string& pdf) {
  std::string said, sizes;
  EXPECT_EQ(testing::runCommand("pdfinfo -f 1 -l 99 " + testing::shellQuote(pdf) + " 2>&1", &said), 0) << said;
  const std::regex page("Page +[0-9]+ size: +(.*) pts.*");
  std::istringstream lines(said);
  std::smatch m;
  for (std::string line; std::getline(lines, line);)
    if (std::regex_match(line, m, page)) sizes += m[1].str() + "\n";
  return sizes;
}

TEST_F(PdfPrinter, EachPrintoutIsANewFileNamedByProgramAndTime) {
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
            (std::vector<std::string>{name + "-2.pdf", name + ".pdf", program + "-printout-20261130-142502.pdf"}));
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

TEST_F(PdfPrinter, TheFileNameSaysWhichPrintoutItIs) {
  auto sink = sinkFor("pdf:" + out);
  print(*sink, "a receipt", Kind::Receipt);
  print(*sink, "a label", Kind::Label);
  print(*sink, "another receipt", Kind::Receipt);
  for (Kind kind : {Kind::Ledger, Kind::Envelope, Kind::Letter, Kind::Superbill}) print(*sink, "x", kind);
  const std::string at = "-20261130-142501";
  EXPECT_EQ(files(), (std::vector<std::string>{
                         program + "-envelope" + at + ".pdf",
                         program + "-label" + at + ".pdf",
                         program + "-ledger" + at + ".pdf",
                         program + "-letter" + at + ".pdf",
                         program + "-receipt" + at + "-2.pdf",
                         program + "-receipt" + at + ".pdf",
                         program + "-superbill" + at + ".pdf",
                     }));
}

// An envelope's block and two labels as the agenda prints them, and a receipt's
// first lines: each kind on its own pages, whatever paper KVT_PAGE_SIZE names.
TEST_F(PdfPrinter, EnvelopesAndLabelsHavePagesOfTheirSize) {
  if (!havePoppler()) GTEST_SKIP() << "pdftotext and pdfinfo are missing (poppler-utils)";
  const std::string envelope = "\r\n" + std::string(6, '\n') + "\r" + std::string(25, ' ') + "Jane Doe \n\r" +
                               std::string(25, ' ') + "400 Main Street \n\r\f\r";
  const std::string label = "\r\n\r Rose Tyler \n\r 12 Powell St \n\r\n\r\n\r\n\r";
  const std::string receipt = "\x1B\x34PAYMENT RECEIPT\x1B\x35\r\n\r\nAccount: 101\r\n\f";
  const struct {
    const char* pageSize;
    Kind kind;
    std::string bytes;
    const char* sizes;  // of each page, in points
  } cases[] = {
      {"letter", Kind::Envelope, envelope + envelope, "684 x 297\n684 x 297\n"},
      {"a4", Kind::Envelope, envelope, "684 x 297\n"},
      {"letter", Kind::Label, std::string(1, '\0') + label + label + "\r\r\r", "288 x 72\n288 x 72\n"},
      {"a4", Kind::Label, label, "288 x 72\n"},
      {"letter", Kind::Receipt, receipt, "612 x 792\n"},
      {"a4", Kind::Receipt, receipt, "595.276 x 841.89\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(kindName(c.kind)) + " with KVT_PAGE_SIZE=" + c.pageSize);
    setenv("KVT_PAGE_SIZE", c.pageSize, 1);
    for (const std::string& f : files()) fs::remove(out + "/" + f);
    auto sink = sinkFor("pdf:" + out);
    print(*sink, c.bytes, c.kind);
    ASSERT_EQ(files().size(), 1u);
    EXPECT_EQ(pageSizes(out + "/" + files()[0]), c.sizes) << info(out + "/" + files()[0]);
  }
}

// Where the text of an envelope is on its page: a quarter inch from the left
// and top edges, as on a Letter sheet, plus the 25 columns and the seven line
// feeds of the block: 2.75 inches from the left, its line 17/12 inches down.
TEST_F(PdfPrinter, AnEnvelopesAddressStandsWhereThePrinterLanguagePutsIt) {
  if (!havePoppler()) GTEST_SKIP() << "pdftotext and pdfinfo are missing (poppler-utils)";
  auto sink = sinkFor("pdf:" + out);
  print(*sink,
        "\r\n" + std::string(6, '\n') + "\r" + std::string(25, ' ') + "Jane Doe \n\r" + std::string(25, ' ') +
            "Acme Supply Company \n\r\f\r",
        Kind::Envelope);
  ASSERT_EQ(files().size(), 1u);
  const std::string pdf = out + "/" + files()[0];
  std::string boxes;
  ASSERT_EQ(testing::runCommand("pdftotext -bbox " + testing::shellQuote(pdf) + " - 2>&1", &boxes), 0) << boxes;
  // <word xMin="198.000000" yMin="101.04" xMax="..." yMax="...">Jane</word>
  auto box = [&](const std::string& word) {
    std::vector<double> v;
    const std::size_t end = boxes.find(">" + word + "</word>");
    if (end == std::string::npos) return v;
    const std::size_t start = boxes.rfind("<word", end);
    for (const char* edge : {"xMin=\"", "yMin=\"", "xMax=\"", "yMax=\""}) {
      const std::size_t at = boxes.find(edge, start);
      v.push_back(std::stod(boxes.substr(at + std::strlen(edge))));
    }
    return v;
  };
  const std::vector<double> jane = box("Jane"), acme = box("Acme");
  ASSERT_EQ(jane.size(), 4u) << boxes;
  ASSERT_EQ(acme.size(), 4u) << boxes;
  // x in points: 2.75 inches; each line's glyphs centred in its 1/6 inch (12 points).
  EXPECT_NEAR(jane[0], 2.75 * 72, 0.5);
  EXPECT_NEAR(acme[0], 2.75 * 72, 0.5);
  const double janeTop = (0.25 + 7.0 / 6) * 72, acmeTop = janeTop + 12;
  EXPECT_NEAR((jane[1] + jane[3]) / 2, janeTop + 6, 3) << boxes;
  EXPECT_NEAR((acme[1] + acme[3]) / 2, acmeTop + 6, 3) << boxes;
  std::string text;
  ASSERT_EQ(testing::runCommand("pdftotext -layout " + testing::shellQuote(pdf) + " - 2>&1", &text), 0) << text;
  EXPECT_NE(text.find("Jane Doe"), std::string::npos) << text;
  EXPECT_NE(text.find("Acme Supply Company"), std::string::npos) << text;
}

// The file, device and command printers print every kind's bytes as they are.
TEST_F(PdfPrinter, OtherPrintersIgnoreTheKind) {
  const std::string bytes = std::string(1, '\0') + "\r\n\r Rose Tyler \n\r\f\xFF";
  auto file = sinkFor(dir.file("printed.out"));
  auto command = sinkFor("|cat > " + testing::shellQuote(dir.file("piped.out")));
  for (Kind kind : {Kind::Envelope, Kind::Label, Kind::Receipt}) {
    print(*file, bytes, kind);
    print(*command, bytes, kind);
  }
  EXPECT_EQ(testing::readFile(dir.file("printed.out")), bytes + bytes + bytes);
  EXPECT_EQ(testing::readFile(dir.file("piped.out")), bytes);
  EXPECT_TRUE(files().empty());
}

}  // namespace
}  // namespace kvt::printer
