// Field types, packed decimals and day numbers.
#include <ctime>

#include <gtest/gtest.h>

#include "runtime/base/clock.h"
#include "runtime/base/date.h"
#include "runtime/base/types.h"
#include "runtime/store/packed.h"

namespace kvt {
namespace {

TEST(Str, AssignmentPadsOrCutsAndComparesBlankPadded) {
  Str<5> s = "ab";
  EXPECT_EQ(s.str(), "ab   ");
  EXPECT_EQ(s.trimmed(), "ab");
  s = "abcdefg";
  EXPECT_EQ(s.str(), "abcde");
  EXPECT_TRUE(Str<3>().blank());
  EXPECT_TRUE(Str<5>("ab") == "ab  ");
  // A blank is 0x20 and '!' is 0x21, so "AB" filled to "AB  " sorts before "AB! ".
  EXPECT_LT(Str<4>("AB"), Str<4>("AB!"));
  // 0x01 sorts below the blank that fills the shorter value, so the longer text comes first. A
  // comparison that stopped at the shorter length would give the opposite order.
  EXPECT_LT(Str<4>(std::string("AB\x01", 3)), Str<4>("AB"));
}

TEST(Decimal, RangeChecksNeverWrap) {
  using Amount = Decimal<9, 2>;
  EXPECT_EQ(Amount(5).raw(), 500);
  // Nine digits before the point and two after make eleven raw digits, so 99999999999 is the
  // largest raw value and one more must throw.
  EXPECT_EQ(Amount::fromRaw(99999999999).toString(), "999999999.99");
  EXPECT_THROW(Amount::fromRaw(100000000000), DecimalRangeError);
  // The whole number is scaled by 100 first: 1000000000 becomes raw 100000000000, one past the
  // limit.
  EXPECT_THROW(Amount(1000000000), DecimalRangeError);
  Amount a = Amount::fromRaw(99999999999);
  EXPECT_THROW(a += Amount::fromRaw(1), DecimalRangeError);
  EXPECT_EQ(a.raw(), 99999999999) << "a failed sum leaves the value";

  // A narrower field holds what fits and nothing else.
  using Narrow = Decimal<7, 2>;
  // Decimal<7, 2> has nine raw digits, so 999999999 (9999999.99) is the last value that fits.
  EXPECT_TRUE(Narrow::fits(Amount::fromRaw(999999999)));
  EXPECT_FALSE(Narrow::fits(Amount::fromRaw(1000000000)));
  EXPECT_THROW(Narrow::convert(Amount::fromRaw(1000000000)), DecimalRangeError);
  // Whole dollars from an amount with cents: cut or rounded on request.
  using Dollars = Decimal<11, 0>;
  EXPECT_EQ(Dollars::convert(Amount::fromRaw(2599)).raw(), 25);
  // Cutting goes toward zero: -25.99 becomes -25, where rounding down would give -26.
  EXPECT_EQ(Dollars::convert(Amount::fromRaw(-2599)).raw(), -25);
  EXPECT_EQ(Dollars::convert(Amount::fromRaw(2550), Rounding::HalfAwayFromZero).raw(), 26);
  EXPECT_EQ(Dollars::convert(Amount::fromRaw(-2550), Rounding::HalfAwayFromZero).raw(), -26);
  // The size is no obstacle here; 25.99 does not fit because its cents would be lost, although
  // convert accepts it and cuts.
  EXPECT_FALSE(Dollars::fits(Amount::fromRaw(2599)));
  EXPECT_EQ(Amount::from(Dollars(7)).raw(), 700);
  // Values of different scale compare by amount, not by raw number: raw 700 with two decimals
  // equals raw 7 with none.
  EXPECT_TRUE(Amount::fromRaw(700) == Dollars(7));
  EXPECT_TRUE(Amount::fromRaw(-1) < Dollars(0));
}

TEST(Decimal, TextRoundTrip) {
  struct Case {
    const char* in;
    bool ok;
    const char* out;
  } cases[] = {
      {"12.5", true, "12.50"},   {"-0.07", true, "-0.07"}, {"+3", true, "3.00"}, {"999999999.99", true, "999999999.99"},
      {"1000000000", false, ""}, {"1.234", false, ""},     {"", false, ""},      {"1.2.3", false, ""},
      {"1e5", false, ""},        {"-", false, ""},         {".5", true, "0.50"}};
  // Short fractions are filled with zeros, but a third decimal is refused, not rounded. "-0.07"
  // checks that the sign survives a whole part of zero.
  for (const Case& c : cases) {
    auto v = Decimal<9, 2>::parse(c.in);
    EXPECT_EQ(v.has_value(), c.ok) << c.in;
    if (v) {
      EXPECT_EQ(v->toString(), c.out) << c.in;
    }
  }
  using Id = Decimal<11, 0>;
  EXPECT_EQ(Id::parse("-12345678901")->toString(), "-12345678901");
}

TEST(Packed, WidthsLimitsAndSigns) {
  // One half-byte per digit plus one for the sign: 11 digits need 12 halves, 6 bytes; digits 9 and
  // 2 give the same 11.
  EXPECT_EQ(packedBytes(11, 0), 6u);
  EXPECT_EQ(packedBytes(13, 0), 7u);
  EXPECT_EQ(packedBytes(9, 2), 6u);
  EXPECT_EQ(packedBytes(7, 2), 5u);
  EXPECT_EQ(packedBytes(5, 0), 3u);
  EXPECT_EQ(packedBytes(7, 0), 4u);
  struct Case {
    std::int64_t v;
    int digits;
  } cases[] = {{0, 11},  {99999999999, 11}, {-99999999999, 11}, {9999999999999, 13},
               {-1, 13}, {9999999, 7},      {-9999999, 7},      {12345, 5},
               {-5, 1}};
  for (const Case& c : cases) {
    std::uint8_t buf[8] = {};
    encodePacked(c.v, c.digits, buf);
    EXPECT_EQ(decodePacked(buf, c.digits), c.v) << c.v;
    // The low half of the last byte holds the sign, 0xD for negative and 0xC otherwise, so zero
    // carries 0xC.
    EXPECT_EQ(buf[packedBytes(c.digits, 0) - 1] & 0x0F, c.v < 0 ? 0xD : 0xC) << c.v;
  }
  std::uint8_t img[3];
  encodePacked(-12345, 5, img);
  EXPECT_EQ(img[0], 0x12);
  EXPECT_EQ(img[1], 0x34);
  EXPECT_EQ(img[2], 0x5D);
  // The half-byte 0xA stands where a digit belongs, so decoding gives no value; in badSign the
  // last half-byte, 1, is no sign.
  std::uint8_t bad[3] = {0x1A, 0x00, 0x0C};
  EXPECT_FALSE(decodePacked(bad, 5));
  std::uint8_t badSign[3] = {0x00, 0x00, 0x01};
  EXPECT_FALSE(decodePacked(badSign, 5));
  std::uint8_t tooWide[3] = {0x99, 0x99, 0x9C};  // 5 nines in a 4-digit field
  EXPECT_FALSE(decodePacked(tooWide, 4));
}

TEST(Date, AnchorsAndWeekdays) {
  EXPECT_EQ(dayNumber(1800, 12, 28), 0);
  EXPECT_EQ(dayNumber(1960, 1, 1), kDay1960);
  EXPECT_EQ(dayNumber(2059, 12, 31), 94601);
  EXPECT_EQ(dayNumber(1999, 12, 31), 72686);
  EXPECT_EQ(weekday(0), 0) << "28 December 1800 was a Sunday";
  EXPECT_EQ(weekday(*dayNumber(2026, 12, 22)), 2) << "a Tuesday";
  // The day before a Sunday is Saturday, 6; a bare C++ remainder would give -1 for negative days.
  EXPECT_EQ(weekday(-1), 6);
  EXPECT_FALSE(dayNumber(2026, 2, 29));
  EXPECT_TRUE(dayNumber(2024, 2, 29));
  // 1900 divides by 100 but not by 400, so it has no 29 February; 2000 divides by 400 and has one.
  EXPECT_FALSE(dayNumber(1900, 2, 29));
  EXPECT_TRUE(dayNumber(2000, 2, 29));
  EXPECT_FALSE(dayNumber(2026, 13, 1));
  EXPECT_FALSE(dayNumber(2026, 4, 31));
  EXPECT_EQ(isoDate(58077), "1960-01-01");
  EXPECT_EQ(parseIsoDate("1960-01-01"), 58077);
  EXPECT_FALSE(parseIsoDate("1960-1-01"));
  EXPECT_FALSE(parseIsoDate("1960-02-30"));
}

// Against the C library's own calendar, day by day over six centuries and at the
// ends of the day-number range.
TEST(Date, AgreesWithTheCLibraryCalendar) {
  const std::int64_t epochDay = *dayNumber(1970, 1, 1);
  for (std::int64_t day = -80000; day <= 300000; ++day) {
    // time_t counts seconds from 1970, so the day number is shifted by epochDay before it is
    // multiplied by 86400.
    std::time_t t = static_cast<std::time_t>((day - epochDay) * 86400);
    std::tm tm{};
    ASSERT_NE(gmtime_r(&t, &tm), nullptr);
    CalendarDate c = calendarDate(static_cast<Date>(day));
    ASSERT_EQ(c, (CalendarDate{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday})) << day;
    ASSERT_EQ(weekday(static_cast<Date>(day)), tm.tm_wday) << day;
    ASSERT_EQ(dayNumber(c.year, c.month, c.day), day);
  }
  // At the ends of the 32-bit range the test relies on the round trip alone: date from day, then
  // the same day from that date.
  for (Date day : {INT32_MIN, INT32_MIN + 1, INT32_MAX - 1, INT32_MAX}) {
    CalendarDate c = calendarDate(day);
    EXPECT_EQ(dayNumber(c.year, c.month, c.day), day);
  }
}

TEST(Clock, FixedClockAdvancesOverMidnight) {
  // 86399 is the last second of the day, so two seconds more give second 1 of 1 January.
  clock::setFixed({*dayNumber(2026, 12, 31), 86399});
  EXPECT_EQ(clock::today(), *dayNumber(2026, 12, 31));
  clock::advance(2);
  EXPECT_EQ(clock::today(), *dayNumber(2027, 1, 1));
  EXPECT_EQ(clock::secondsOfDay(), 1);
  // The clock is shared by the whole program; left fixed, it would give later tests this date.
  clock::useSystem();
  EXPECT_FALSE(clock::isFixed());
  EXPECT_GT(clock::today(), *dayNumber(2020, 1, 1));
}

}  // namespace
}  // namespace kvt
