// The number rules of the dialing, as one table: what the "Dialing" message
// shows and what follows "ATDT", for 3 to 11 digits, local numbers and others.
#include "agenda/dial_number.h"

#include <gtest/gtest.h>

namespace kvt::agd {
namespace {

struct Case {
  std::int64_t phone;
  const char* area;
  const char* prefix;
  const char* shown;
  const char* dialled;
};

TEST(DialNumber, TheNumberRules) {
  const Case cases[] = {
      // The worked example: the office's own area code 312, prefix "9,".
      {3125550123, "312", "9,", "555-0123", "9,555-0123"},
      {2125550123, "312", "9,", "1 (212) 555-0123", "9,1 (212) 555-0123"},
      // Seven digits: unchanged, whatever the area code.
      {5550123, "312", "9,", "5550123", "9,5550123"},
      {3125550, "312", "9,", "3125550", "9,3125550"},
      // Eight and nine digits: unchanged unless they start with the area code.
      {21255501, "312", "9,", "21255501", "9,21255501"},
      {31255501, "312", "9,", "555-01", "9,555-01"},
      {212555012, "312", "9,", "212555012", "9,212555012"},
      {312555012, "312", "9,", "555-012", "9,555-012"},
      // Eleven digits: formatted from the first ten, the eleventh not dialled.
      {21255501239, "312", "9,", "1 (212) 555-0123", "9,1 (212) 555-0123"},
      {31255501239, "312", "9,", "555-0123", "9,555-0123"},
      // No area code or no prefix.
      {3125550123, "", "9,", "1 (312) 555-0123", "9,1 (312) 555-0123"},
      {3125550123, "312", "", "555-0123", "555-0123"},
      {2125550123, "312", "1,,", "1 (212) 555-0123", "1,,1 (212) 555-0123"},
      {911, "312", "", "911", "911"},
  };
  for (const Case& c : cases) {
    const Str<20> shown = numberShown(Decimal<11, 0>(c.phone), Str<3>(c.area));
    EXPECT_EQ(shown.trimmed(), c.shown) << c.phone << " area " << c.area;
    EXPECT_EQ(numberDialled(Str<3>(c.prefix), shown).trimmed(), c.dialled) << c.phone << " prefix " << c.prefix;
  }
}

}  // namespace
}  // namespace kvt::agd
