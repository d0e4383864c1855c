// Printed lines composed by positions: blanks up to each position, control
// strings counted as their bytes, and an item placed over another refused.
#include "shared/print_line.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kvt {
namespace {

TEST(PrintLine, PlacesItemsAtTheirPositionsAndRefusesOverlaps) {
  EXPECT_EQ(PrintLine().at(4, "|").add("{BLK}").at(10, "1").str(), "   |{BLK}1");
  EXPECT_EQ(std::string(PrintLine().at(1, "x").blanks(2).add("y")), "x  y");
  EXPECT_THROW(PrintLine().at(4, "{BLK}").at(8, "x"), std::logic_error);
  EXPECT_THROW(PrintLine().at(3, "ab").at(4, "c"), std::logic_error);
  EXPECT_NO_THROW(PrintLine().at(3, "ab").at(5, "c"));
}

TEST(PrintLine, CentresWithTheOddBlankOnTheRight) {
  EXPECT_EQ(centred("ab", 5), " ab  ");
  EXPECT_EQ(centred("abc", 5), " abc ");
  EXPECT_EQ(centred("", 3), "   ");
  EXPECT_EQ(centred("abcdef", 4), "abcd");
}

}  // namespace
}  // namespace kvt
