// The account's name and city lines of the receipt, the ledger card and its header.
#include "accounts/printout.h"

#include "runtime/screen/picture.h"

namespace kvt::acc {

std::string nameLine(const Account& a) {
  return Picture::text(30).format(std::string(a.LAST.trimmed()) + ", " + std::string(a.FIRST.view()));
}

std::string cityLine(const Account& a, int width) {
  return Picture::text(width).format(std::string(a.CITY.trimmed()) + ", " + std::string(a.STATE.view()) + " " +
                                     Picture::number(5).zeroFill().format(a.ZIP) + "-" +
                                     Picture::number(4).zeroFill().format(a.ZIP4));
}

}  // namespace kvt::acc
