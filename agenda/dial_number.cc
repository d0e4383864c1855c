// The number rules of the dialing.
#include "agenda/dial_number.h"

#include <string>

namespace kvt::agd {
namespace {

// Characters from..to (counted from 1) of a blank-padded text.
std::string chars(const Str<20>& t, std::size_t from, std::size_t to) {
  return t.str().substr(from - 1, to - from + 1);
}

}  // namespace

Str<20> numberShown(const Decimal<11, 0>& phone, const Str<3>& areaCode) {
  Str<20> t(phone.toString());
  if (Str<3>(chars(t, 1, 3)) == areaCode && t.trimmed().size() > 7) t = chars(t, 4, 6) + "-" + chars(t, 7, 10);
  if (t.trimmed().size() > 9) t = "1 (" + chars(t, 1, 3) + ") " + chars(t, 4, 6) + "-" + chars(t, 7, 10);
  return t;
}

Str<20> numberDialled(const Str<3>& prefix, const Str<20>& shown) {
  return Str<20>(std::string(prefix.trimmed()) + std::string(shown.trimmed()));
}

}  // namespace kvt::agd
