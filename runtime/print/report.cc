// Reports: the page rule of report.h over a printer sink.
#include "runtime/print/report.h"

#include <stdexcept>
#include <utility>

namespace kvt {

// Both length checks run before the sink is opened, so a rejected argument leaves no printout
// started.
Report::Report(printer::Sink& sink, int declaredLength, std::string lineEnd, printer::Kind kind)
    : sink_(sink), length_(declaredLength), lineEnd_(std::move(lineEnd)) {
  if (length_ < 0) throw std::invalid_argument("report length " + std::to_string(length_) + " is negative");
  if (length_ > 0 && lineEnd_.empty()) throw std::invalid_argument("a paged report needs a line end");
  sink_.openAs(kind);
}

Report::~Report() {
  if (closed_) return;
  try {
    close();
  } catch (...) {
    // See report.h: a report given up while an exception unwinds must not throw.
  }
}

void Report::setHeader(Composer header) { header_ = std::move(header); }

void Report::setFooter(Composer footer) { footer_ = std::move(footer); }

void Report::print(const Section& detail) {
  if (closed_) throw std::logic_error("print() on a closed report");
  if (failure_) rethrow();
  try {
    // A detail is never split: with length 66, 60 lines used and a 2-line footer, 4 lines fit
    // exactly (66), while 5 make 67 and start a new page. A page with no body lines yet takes the
    // detail whatever its size, so an oversized one doesn't leave a page of header and footer
    // alone.
    if (!pageOpen_) {
      startPage();
    } else if (length_ > 0 && bodyLines_ > 0 &&
               linesOnPage_ + static_cast<int>(detail.size() + footerOfPage_.size()) > length_) {
      endPage();
      startPage();
    }
    write(detail);
    bodyLines_ += static_cast<int>(detail.size());
  } catch (...) {
    // Kept so that later print() calls rethrow it and close() skips the footer.
    failure_ = std::current_exception();
    throw;
  }
}

void Report::close() {
  if (closed_) return;
  // Set before anything can throw, so the destructor doesn't close the sink a second time.
  closed_ = true;
  if (!failure_) {
    try {
      if (page_ == 0) startPage();  // a report always has a first page
      if (pageOpen_) endPage();
    } catch (...) {
      failure_ = std::current_exception();
    }
  }
  if (failure_) {
    // The sink is still closed after a failure, to end the printout it opened.
    try {
      sink_.close();
    } catch (...) {
      // The first failure is the one to tell.
    }
    rethrow();
  }
  sink_.close();
}

void Report::startPage() {
  ++page_;
  Section header = header_ ? header_(page_) : Section{};
  // Composed at the top of the page because print() needs its line count to reserve room.
  footerOfPage_ = footer_ ? footer_(page_) : Section{};
  pageOpen_ = true;
  linesOnPage_ = 0;
  bodyLines_ = 0;
  write(header);
}

void Report::endPage() {
  write(footerOfPage_);
  if (length_ > 0) send(std::string(1, kFormFeed));
  pageOpen_ = false;
}

void Report::write(const Section& lines) {
  if (lines.empty()) return;
  std::string bytes;
  for (const std::string& line : lines) {
    bytes += line;
    bytes += lineEnd_;
  }
  send(bytes);
  linesOnPage_ += static_cast<int>(lines.size());
}

void Report::send(const std::string& bytes) { sink_.write(bytes); }

void Report::rethrow() const { std::rethrow_exception(failure_); }

}  // namespace kvt
