// Reports: printouts laid out in pages with a page header, details and a page
// footer, written to a printer sink (printer.h) exactly as the layouts give them.
//
// A section (header, detail, footer) is a list of lines. A line is a byte string
// without its line end; it may hold printer control strings, NUL and 0xFF bytes,
// and the report never looks inside it. Each line is written followed by the
// report's line end ("\r\n" unless the report is made with another one: "\n" for a
// text file, or "" for a printout whose sections carry their own line ends).
//
// Page rule:
//  1. Length 0: no paging. The header is printed once, before the first detail,
//     and the footer once, when the report is closed.
//  2. Length N > 0: pages of at most N lines. A page holds its header, as many
//     whole details as fit above its footer, the footer directly after the last
//     of them, and ends with a form feed (kFormFeed, after the footer's last line
//     end): the printer goes on at the top of the next form whatever the length
//     of its paper, so pages never drift down the sheets. A detail never splits:
//     one that does not fit on the page starts the next one. A detail longer than
//     the body of a page (N less the header and the footer) gets a page of its
//     own and overflows it: that page runs past N lines, its footer directly
//     after the detail.
//  3. Nothing pads a page: the report writes the laid-out lines, their line ends
//     and, on a paged report, the form feed that ends each page (the last one
//     too, so the next printout starts on a fresh form). A report of length 0
//     adds no byte at all.
//  4. A report always has a first page: one closed without any detail prints one
//     header and one footer (length 0) or one whole empty page (length N), as a
//     printout with nothing to list still shows its frame.
//  5. A page starts when its first detail is printed (or at close, by rule 4):
//     then the page counter goes up (the first page is 1), and the header and the
//     footer of that page are composed, both with the page's number. The footer is
//     composed then because its length decides how much of the page the details
//     may fill. A page ends when a detail does not fit on it, or at close.
//
// Failures: the sink's printer::Error comes out of the call that met it (the
// constructor, print() or close()). After a failure the report writes nothing
// more; print() throws that first error again, and close() ends the sink's
// printout (a command is waited for) and throws it again. close() is idempotent:
// after the first call it does nothing and throws nothing. The destructor closes
// a report that was not closed and swallows any error, since it may run while an
// exception unwinds (the Cancel of the printer-ready check); call close() to learn
// whether the printout went through.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "runtime/print/printer.h"

namespace kvt {

class Report {
 public:
  using Section = std::vector<std::string>;
  using Composer = std::function<Section(int page)>;
  // The byte that ends every page of a paged report (rule 2).
  static constexpr char kFormFeed = '\f';

  // Opens the sink for a printout of the kind given (printer::Sink::openAs),
  // which must outlive the report.
  // REQUIRES: declaredLength >= 0; a paged report (declaredLength > 0) needs a
  // non-empty line end, since its pages are measured in lines.
  Report(printer::Sink& sink, int declaredLength, std::string lineEnd = "\r\n",
         printer::Kind kind = printer::Kind::Printout);
  ~Report();
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  // The sections of every page; none by default. Set them before the first print().
  void setHeader(Composer header);
  void setFooter(Composer footer);

  // Prints one detail; its lines stay together on one page.
  void print(const Section& detail);
  // Ends the last page (its footer) and closes the sink.
  void close();

  // The number of the page printed on; 0 before the first page starts.
  int page() const { return page_; }

 private:
  void startPage();
  void endPage();
  void write(const Section& lines);
  void send(const std::string& bytes);
  [[noreturn]] void rethrow() const;

  printer::Sink& sink_;
  int length_;
  std::string lineEnd_;
  Composer header_;
  Composer footer_;
  int page_ = 0;
  bool pageOpen_ = false;
  int linesOnPage_ = 0;  // lines written on the open page so far
  int bodyLines_ = 0;    // of which detail lines
  Section footerOfPage_;
  bool closed_ = false;
  std::exception_ptr failure_;
};

}  // namespace kvt
