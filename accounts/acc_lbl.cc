// ACC_LBL: one mailing label for the current account, six lines, printed on the
// program's printer.
#include <string>

#include "accounts/accounts.h"
#include "runtime/print/report.h"
#include "runtime/screen/picture.h"
#include "shared/print_frame.h"

namespace kvt::acc {
namespace {

// Name line (35): the title by sex, the first and the last name.
std::string labelName(const Account& a) {
  std::string title = a.SEX.str() == "M" ? "Mr. " : a.SEX.str() == "F" ? "Ms. " : "";
  return Picture::text(35).format(title + std::string(a.FIRST.trimmed()) + " " + std::string(a.LAST.view()));
}

// City line (34): city, state, ZIP, and the ZIP+4 only when there is one.
std::string labelCity(const Account& a) {
  std::string line = std::string(a.CITY.trimmed()) + "  " + std::string(a.STATE.trimmed()) + " " +
                     Picture::number(5).zeroFill().format(a.ZIP);
  if (a.ZIP4 != 0) line += "-" + Picture::number(4).zeroFill().format(a.ZIP4);
  return Picture::text(34).format(line);
}

}  // namespace

void ACC_LBL() {
  const std::string margin(4, ' ');
  const Report::Section label = {
      margin + labelName(ACC), margin + std::string(ACC.ADDRESS.view()), margin + labelCity(ACC), "", "", ""};
  printOut(printer::Kind::Label, [&label](PrintJob& job) { job.open(0).print(label); });
}

}  // namespace kvt::acc
