// The print frame: the settings read by value, the page top, and the
// printer-ready, print, close and failure step of every printout.
#include "shared/print_frame.h"

#include <stdexcept>

#include "runtime/screen/console.h"
#include "runtime/screen/picture.h"
#include "shared/look.h"
#include "shared/print_line.h"
#include "shared/prnready.h"

namespace kvt {
namespace {

// Record 1 of a settings file into its buffer, or the buffer cleared.
template <class R>
R firstRecord(RecordFile& f) {
  // Layouts are compared by address, which works because R::layout() returns the same
  // function-local static on each call. The test has to come before the static_cast below, which
  // would otherwise read another record type's buffer as an R.
  if (&f.layout() != &R::layout()) throw std::logic_error(f.name() + " is not read as " + R::layout().fileName);
  bool found = false;
  if (f.isOpen()) {
    f.setPhysical();
    found = bool(f.next());
  }
  // Covers a closed file and an empty one alike; without it the buffer would still hold whatever
  // was read or set there earlier.
  if (!found) f.clear();
  return *static_cast<const R*>(f.buffer());
}

// Whether this run has told that the owner password does not open the letterhead.
bool letterheadRefusalTold = false;

// A letterhead file that the start-up could not open is opened again here: a
// missing file is left silent (the letterhead prints blank), but one that the
// owner password does not open is told, once in the program's run, so that a
// wrong password setting never passes for an empty letterhead.
void openLetterhead(RecordFile& logoSet) {
  if (logoSet.isOpen()) return;
  const Status st = logoSet.open();
  if (st.code() != kBadPassword || letterheadRefusalTold) return;
  letterheadRefusalTold = true;
  look::notice("The owner password does not open " + logoSet.name() + ": blank letterhead - Press any key");
}

}  // namespace

PrintSettings readPrintSettings(RecordFile& printSet, RecordFile& logoSet) {
  if (&logoSet.layout() == &LogoSet::layout()) openLetterhead(logoSet);
  return {firstRecord<PrintSet>(printSet).CODEGRP, firstRecord<LogoSet>(logoSet)};
}

Report::Section pageTop(const PrintSettings& settings, const PageTop& top, Date printed, int page) {
  const PrintSet::CodeGroup& c = settings.codes;
  const LogoSet& logo = settings.letterhead;
  Report::Section h = {c.CYAN.str()};
  // BOLDON's five bytes take positions 8 to 12, so the 68 columns of text are bytes 13 to 80 of
  // the composed line.
  for (const Str<68>* line : {&logo.LOGO1, &logo.LOGO2, &logo.LOGO3, &logo.LOGO4})
    h.push_back(PrintLine().at(8, c.BOLDON.view()).add(centred(line->trimmed(), 68)).add(c.BOLDOFF.view()));
  h.push_back(
      PrintLine().add(c.CPI12.view()).blanks(top.ruleBlanks).add(std::string(std::size_t(top.ruleLength), '_')));
  h.push_back("");
  // With datePos 5, "Dec 22,2026" fills 5 to 15, so pagePos must be 16 or more or at() throws.
  h.push_back(
      PrintLine().at(top.datePos, printedDate(printed)).at(top.pagePos, "Page" + Picture::number(2).format(page)));
  h.push_back("");
  h.push_back(PrintLine()
                  .at(top.titlePos, c.WIDE_ON.view())
                  .add(c.BOLDON.view())
                  .add(top.title)
                  .add(c.BOLDOFF.view())
                  .add(" ")
                  .add(c.WIDE_OFF.view()));
  h.push_back("");
  h.push_back("");
  return h;
}

std::string printedDate(Date d) { return Picture::longDate().format(d); }

Report& PrintJob::open(int declaredLength, std::string lineEnd) {
  if (report_) throw std::logic_error("a printout is opened once");
  return report_.emplace(printer::current(), declaredLength, std::move(lineEnd), kind_);
}

Window sortingDataWindow() {
  Window w(24, 1, 1, Screen::kCols, attrs::Message);
  Screen& s = screen();
  s.text(24, 3, "Sorting Data", attrs::Message);
  s.text(24, 16, "...", attrs::Message.blinking());
  s.text(24, 71, "Esc", attrs::KeyName);
  s.text(24, 75, "Stop", attrs::Message);
  console::present();  // seen while the printout is made, not at the next wait
  return w;
}

void printOut(printer::Kind kind, const std::function<void(PrintJob&)>& compose) {
  PRNREADY();
  try {
    PrintJob job(kind);
    compose(job);
    if (job.report_) job.report_->close();
  } catch (const printer::Error& e) {
    console::dropTypeAhead();
    look::notice(std::string(e.what()) + " - Press any key");
    return;
  }
  console::dropTypeAhead();
}

}  // namespace kvt
