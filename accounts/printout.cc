// The pieces the receipt and the ledger card print alike.
#include "accounts/printout.h"

#include "accounts/accounts.h"
#include "runtime/picture.h"
#include "shared/look.h"
#include "shared/print_line.h"

namespace kvt::acc {
namespace {

void readFirstRecord(RecordFile& f) {
  if (f.isOpen()) {
    f.setPhysical();
    if (f.next()) return;
  }
  f.clear();
}

}  // namespace

const PrintSet::CodeGroup& codes() { return PRINT.CODEGRP; }

void readPrintSettings() { readFirstRecord(PRINT_SET); }

void readLetterhead() { readFirstRecord(LOGO_SET); }

Report::Section pageTop(const PageTop& top, Date printed, int page) {
  const PrintSet::CodeGroup& c = codes();
  Report::Section h = {c.CYAN.str()};
  for (const Str<68>* logo : {&LOGO.LOGO1, &LOGO.LOGO2, &LOGO.LOGO3, &LOGO.LOGO4})
    h.push_back(PrintLine().at(8, c.BOLDON.view()).add(centred(logo->trimmed(), 68)).add(c.BOLDOFF.view()));
  h.push_back(
      PrintLine().add(c.CPI12.view()).blanks(top.ruleBlanks).add(std::string(std::size_t(top.ruleLength), '_')));
  h.push_back("");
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

std::string nameLine(const Account& a) {
  return Picture::text(30).format(std::string(a.LAST.trimmed()) + ", " + std::string(a.FIRST.view()));
}

std::string cityLine(const Account& a, int width) {
  return Picture::text(width).format(std::string(a.CITY.trimmed()) + ", " + std::string(a.STATE.view()) + " " +
                                     Picture::number(5).zeroFill().format(a.ZIP) + "-" +
                                     Picture::number(4).zeroFill().format(a.ZIP4));
}

std::string printedDate(Date d) { return Picture::longDate().format(d); }

void tellPrintFailure(const printer::Error& e) { look::notice(std::string(e.what()) + " - Press any key"); }

}  // namespace kvt::acc
