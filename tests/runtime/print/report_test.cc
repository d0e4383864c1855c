// Reports printed to real printer files (and commands), compared byte for byte.
#include "runtime/print/report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/files.h"
#include "testing/temp_dir.h"

namespace kvt {
namespace {

using kvt::testing::readFile;
using kvt::testing::TempDir;
using Section = Report::Section;

// The lines, each followed by CR LF.
std::string crlf(const std::vector<std::string>& lines) {
  std::string s;
  // An empty string in the list still yields its own CR LF, a blank line; an empty list yields an
  // empty string.
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// Builds numbered lines so that a lost, repeated or misplaced one shows in the comparison:
// detail("d1", 2) gives "d1.1" and "d1.2".
Section detail(const std::string& name, int lines) {
  Section d;
  for (int i = 1; i <= lines; ++i) d.push_back(name + "." + std::to_string(i));
  return d;
}

// A three-line header with printer escapes and the page number, a one-line footer.
void frame(Report& r, std::vector<int>* headerPages = nullptr, std::vector<int>* footerPages = nullptr) {
  // The callbacks hold the vectors by pointer, and the footer runs as late as close() or the
  // destructor, so a caller declares its vectors before the Report. The escapes are split from the
  // letters after them because a hex escape takes in every hex digit that follows: "\x1bE" would
  // be read as one number.
  r.setHeader([headerPages](int page) {
    if (headerPages) headerPages->push_back(page);
    return Section{
        "\x1b@\x1b"
        "E PAYMENT RECEIPT\x1b"
        "F",
        "Page " + std::to_string(page), ""};
  });
  r.setFooter([footerPages](int page) {
    if (footerPages) footerPages->push_back(page);
    return Section{"-- end of page " + std::to_string(page) + " --"};
  });
}

// Repeats by hand the lines that frame() sets, so a change to one must be made in the other. The
// last, empty line counts towards the page length.
std::string header(int page) {
  return crlf(
      {"\x1b@\x1b"
       "E PAYMENT RECEIPT\x1b"
       "F",
       "Page " + std::to_string(page), ""});
}
std::string footer(int page) { return crlf({"-- end of page " + std::to_string(page) + " --"}); }
// The end of a page of a paged report: its footer and a form feed.
std::string pageEnd(int page) { return footer(page) + "\f"; }

// dir_ is declared before sink_ because the sink's initializer needs its path; members are
// destroyed in reverse, so the sink goes before the directory.
class ReportTest : public ::testing::Test {
 protected:
  TempDir dir_;
  std::unique_ptr<printer::Sink> sink_ = printer::sinkFor(dir_.file("report.prn"));
  std::string printed() const { return readFile(dir_.file("report.prn")); }
};

TEST_F(ReportTest, PagesOfTheDeclaredLength) {
  std::vector<int> headerPages, footerPages;
  Report r(*sink_, 10);
  frame(r, &headerPages, &footerPages);
  // Constructing a report begins no page; the count starts with the first one printed.
  EXPECT_EQ(r.page(), 0);
  // Seven details at three a page fall 3, 3 and 1, hence page 3 afterwards.
  for (int i = 1; i <= 7; ++i) r.print(detail("d" + std::to_string(i), 2));
  EXPECT_EQ(r.page(), 3);
  r.close();
  // 10 lines a page: 3 of header, 3 details of 2 lines, 1 of footer. The last
  // page is not padded: its form feed follows its footer.
  EXPECT_EQ(printed(), header(1) + crlf({"d1.1", "d1.2", "d2.1", "d2.2", "d3.1", "d3.2"}) + pageEnd(1) + header(2) +
                           crlf({"d4.1", "d4.2", "d5.1", "d5.2", "d6.1", "d6.2"}) + pageEnd(2) + header(3) +
                           crlf({"d7.1", "d7.2"}) + pageEnd(3));
  // The exact lists show that each callback ran once a page, in page order, with the page's own
  // number.
  EXPECT_EQ(headerPages, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(footerPages, (std::vector<int>{1, 2, 3}));
}

TEST_F(ReportTest, DetailThatDoesNotFitStartsTheNextPage) {
  Report r(*sink_, 10);
  frame(r);
  r.print(detail("a", 2));
  r.print(detail("b", 3));
  r.print(detail("c", 2));  // 8 lines used, 2 + the footer do not fit
  r.close();
  // Page 1 stops at 9 of its 10 lines: the room left over gets no blank lines, and the footer
  // follows b.3 directly.
  EXPECT_EQ(printed(), header(1) + crlf({"a.1", "a.2", "b.1", "b.2", "b.3"}) + pageEnd(1) + header(2) +
                           crlf({"c.1", "c.2"}) + pageEnd(2));
}

TEST_F(ReportTest, DetailLongerThanThePageBodyGetsAnOverflowingPageOfItsOwn) {
  Report r(*sink_, 10);
  frame(r);
  r.print(detail("a", 2));
  // 3 of header, 8 of detail and 1 of footer make 12 lines: the detail is kept whole, not split
  // over two pages.
  r.print(detail("long", 8));  // the body holds 6
  r.print(detail("c", 1));
  r.close();
  EXPECT_EQ(printed(), header(1) + crlf({"a.1", "a.2"}) + pageEnd(1) + header(2) + crlf(detail("long", 8)) +
                           pageEnd(2) +  // 12 lines
                           header(3) + crlf({"c.1"}) + pageEnd(3));
  EXPECT_EQ(r.page(), 3);
}

TEST_F(ReportTest, EmptyDetailTakesNoRoomOnThePage) {
  Report r(*sink_, 10);
  frame(r);
  r.print({});
  r.print(detail("long", 8));  // still the first detail of page 1: no empty page before it
  r.close();
  EXPECT_EQ(printed(), header(1) + crlf(detail("long", 8)) + pageEnd(1));
}

TEST_F(ReportTest, LengthZeroPrintsTheHeaderOnceAndTheFooterAtClose) {
  std::vector<int> headerPages, footerPages;
  Report r(*sink_, 0);
  frame(r, &headerPages, &footerPages);
  std::string details;
  // 80 detail lines, enough to show that length 0 means no page breaks at all.
  for (int i = 1; i <= 40; ++i) {
    r.print(detail("d" + std::to_string(i), 2));
    details += crlf(detail("d" + std::to_string(i), 2));
  }
  r.close();
  EXPECT_EQ(printed(), header(1) + details + footer(1));
  EXPECT_EQ(headerPages, (std::vector<int>{1}));
  EXPECT_EQ(footerPages, (std::vector<int>{1}));
  EXPECT_EQ(r.page(), 1);
}

TEST_F(ReportTest, ReportWithoutDetailsStillPrintsItsFirstPage) {
  struct Case {
    int length;
    std::string expected;
  };
  // The two results differ by the form feed alone, which a report of length 0 does not get.
  const std::vector<Case> cases = {
      {0, header(1) + footer(1)},
      {10, header(1) + pageEnd(1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    // Both cases print to the same path, so the earlier output is removed and each comparison sees
    // its own report.
    std::filesystem::remove(dir_.file("report.prn"));
    Report r(*sink_, c.length);
    frame(r);
    r.close();
    EXPECT_EQ(printed(), c.expected);
    EXPECT_EQ(r.page(), 1);
  }
}

TEST_F(ReportTest, LastDetailFillingThePageLeavesNoEmptyPage) {
  Report r(*sink_, 10);
  frame(r);
  // 3 + 6 + 1 is exactly 10: a full page is not followed by a second header at close.
  r.print(detail("a", 6));
  r.close();
  EXPECT_EQ(printed(), header(1) + crlf(detail("a", 6)) + pageEnd(1));
  EXPECT_EQ(r.page(), 1);
}

TEST_F(ReportTest, LineEndOfTheReport) {
  {
    // A text file report.
    Report r(*sink_, 4, "\n");
    r.setHeader([](int page) { return Section{"H" + std::to_string(page)}; });
    r.print({"one"});
    // With no footer, H1 and "one" use 2 of the 4 lines, so these three go to page 2 and fill it
    // exactly. A page without a footer still ends in its form feed.
    r.print({"two", "three", "four"});
    r.close();
    EXPECT_EQ(printed(), "H1\none\n\fH2\ntwo\nthree\nfour\n\f");
  }
  std::filesystem::remove(dir_.file("report.prn"));
  {
    // Sections that carry their own line ends, written as they stand: a NUL
    // before the first label, a CR when the printout is closed.
    const std::string label =
        "\x1b"
        "E1 MAIN ST\r\n\x00\xff SPRINGFIELD\r\n\r\n";
    Report r(*sink_, 0, "");
    r.setHeader([](int) { return Section{std::string(1, '\0')}; });
    r.setFooter([](int) { return Section{"\r"}; });
    r.print({label});
    r.print({label});
    r.close();
    EXPECT_EQ(printed(), std::string(1, '\0') + label + label + "\r");
  }
}

TEST_F(ReportTest, DestructorClosesAReportThatWasNotClosed) {
  {
    // The inner scope ends the report before the file is read; the footer in the result can come
    // from the destructor alone.
    Report r(*sink_, 0);
    frame(r);
    r.print({"only"});
  }
  EXPECT_EQ(printed(), header(1) + crlf({"only"}) + footer(1));
}

TEST_F(ReportTest, RejectsLengthsItCannotLayOut) {
  EXPECT_THROW(Report(*sink_, -1), std::invalid_argument);
  // An empty line end is refused together with a page length; with length 0 it is accepted, as
  // LineEndOfTheReport shows.
  EXPECT_THROW(Report(*sink_, 42, ""), std::invalid_argument);
}

TEST(ReportFailure, SinkThatCannotOpenFailsTheConstructor) {
  TempDir dir;
  // Making the sink must succeed even though the directory does not exist: the error is expected
  // from the Report, which opens it.
  auto sink = printer::sinkFor(dir.file("no-such-dir/report.prn"));
  EXPECT_THROW(Report(*sink, 0), printer::Error);
}

TEST(ReportFailure, CommandThatFailsIsReportedByClose) {
  TempDir dir;
  // A leading '|' makes the rest a shell command. cat reads all its input, so printing succeeds
  // and the exit status is the one failure, known when the command ends.
  auto sink = printer::sinkFor("|cat > /dev/null; exit 3");
  Report r(*sink, 42);
  r.print({"line"});
  try {
    r.close();
    ADD_FAILURE() << "close() did not throw";
  } catch (const printer::Error& e) {
    EXPECT_NE(std::string(e.what()).find("status 3"), std::string::npos) << e.what();
  }
  // The failure is thrown once; a second close() is harmless.
  EXPECT_NO_THROW(r.close());
}

TEST(ReportFailure, FirstWriteFailureIsKeptUntilClose) {
  TempDir dir;
  // head exits after one byte, which breaks the pipe while the report is still writing.
  auto sink = printer::sinkFor("|head -c 1 > /dev/null");
  Report r(*sink, 0);
  // 64 lines of 64 KiB, 4 MiB in all, so the write cannot finish into the pipe's buffer before
  // head is gone.
  const Section big(64, std::string(64 * 1024, 'x'));  // far more than a pipe holds
  std::string first;
  try {
    r.print(big);
  } catch (const printer::Error& e) {
    first = e.what();
  }
  // If print() did not throw, first is still empty and the test stops here, before the comparisons
  // below could match on empty messages.
  ASSERT_NE(first.find("stopped reading"), std::string::npos) << first;
  // Gives the message of the printer::Error thrown by the call, or an empty string if it returns
  // normally.
  auto messageOf = [](auto call) -> std::string {
    try {
      call();
    } catch (const printer::Error& e) {
      return e.what();
    }
    return "";
  };
  // The order matters: print() repeats the first failure without clearing it, the first close()
  // throws it again and clears it, and the second finds nothing left to report.
  EXPECT_EQ(messageOf([&] { r.print({"more"}); }), first);
  EXPECT_EQ(messageOf([&] { r.close(); }), first);
  EXPECT_EQ(messageOf([&] { r.close(); }), "");
}

TEST(ReportFailure, DestructorSwallowsTheFailure) {
  TempDir dir;
  auto sink = printer::sinkFor("|cat > /dev/null; exit 3");
  // The report is built inside the block so that its destructor, which meets the exit status 3,
  // runs within the check.
  EXPECT_NO_THROW({
    Report r(*sink, 0);
    r.print({"line"});
  });
}

}  // namespace
}  // namespace kvt
