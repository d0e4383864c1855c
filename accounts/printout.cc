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

void readPrintSettings() { readFirstRecord(PRINT_SET); }

void readLetterhead() { readFirstRecord(LOGO_SET); }

Report::Section letterhead() {
  Report::Section lines;
  for (const Str<68>* logo : {&LOGO.LOGO1, &LOGO.LOGO2, &LOGO.LOGO3, &LOGO.LOGO4})
    lines.push_back(
        PrintLine().at(8, PRINT.CODEGRP.BOLDON.view()).add(centred(logo->trimmed(), 68)).add(PRINT.CODEGRP.BOLDOFF.view()));
  return lines;
}

std::string nameLine(const Account& a) {
  return Picture::text(30).format(std::string(a.LAST.trimmed()) + ", " + std::string(a.FIRST.view()));
}

std::string cityLine(const Account& a) {
  return Picture::text(33).format(std::string(a.CITY.trimmed()) + ", " + std::string(a.STATE.view()) + " " +
                                  Picture::number(5).zeroFill().format(a.ZIP) + "-" +
                                  Picture::number(4).zeroFill().format(a.ZIP4));
}

std::string printedDate(Date d) { return Picture::longDate().format(d); }

void tellPrintFailure(const printer::Error& e) { look::notice(std::string(e.what()) + " - Press any key"); }

}  // namespace kvt::acc
