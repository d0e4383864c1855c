// Edit pictures: the displays the suite's screens and reports use, the entry texts
// they accept or refuse, and the typing rules of the entry engine.
#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "runtime/base/clock.h"
#include "runtime/base/date.h"
#include "runtime/screen/picture.h"

namespace kvt {
namespace {

// Checks Picture through tables: a case builds a picture, gives it a value, a typed entry or a
// single character, and states the exact result. Numbers travel as integers counted in the last
// decimal place and dates as day numbers with 0 for no date, so display and entry meet in the same
// integer. The fixture fixes the clock before each test and frees it afterwards; tests about
// two-digit years move it again before they parse.
std::int64_t day(int y, int m, int d) { return dayNumber(y, m, d).value(); }

// Two-digit years depend on today's year: every test runs on a fixed clock.
class PictureTest : public ::testing::Test {
 protected:
  // The tables rely on this day: in 2026 two-digit years run from 1947 to 2046, so "12/31/46" is
  // expected in 2046 and "1/1/47" in 1947.
  void SetUp() override { today(2026, 5, 1); }
  // The fixed day lives in the clock, not in the fixture, so without this it would last into later
  // tests of the same program.
  void TearDown() override { clock::useSystem(); }
  static void today(int y, int m, int d) { clock::setFixed({dayNumber(y, m, d).value(), 0}); }
};

// Six integer digits and two decimals make 12 columns: the $, six digits, a comma, the point, two
// decimals and the minus.
Picture balance() { return Picture::number(6, 2).currency().commas().trailingMinus(); }  // $999,999.99-
// Nine columns with none for a sign, so a negative amount shows as stars and an entry with a minus
// is refused.
Picture money4() { return Picture::number(4, 2).currency().commas(); }                   // $#,##9.99
Picture money5() { return Picture::number(5, 2).currency().commas().trailingMinus(); }   // $##,##9.99-
Picture ssn() { return Picture::pattern("###-##-####"); }

// The $ stands right before the first digit shown, and a comma appears only with a digit to its
// left: 99999 in $#,##9.99 gives two blanks and $999.99, 100000 gives $1,000.00. Zeros from
// zeroFill count as digits, so 501 becomes 000,501. Too many digits, or a negative without a minus
// column, fill the field with stars instead of losing a digit or the sign.
TEST_F(PictureTest, FormatsTheSuitesPictures) {
  struct Case {
    const char* what;
    Picture pic;
    // Counted in the last decimal place: 123456 is 1,234.56 with two decimals. A pattern fills its
    // # places from the right, so 501 becomes 000-00-0501. INT64_MIN has a row because its
    // magnitude is one more than INT64_MAX and cannot be had by negating it in 64 bits.
    std::int64_t value;
    std::string shown;
  } cases[] = {
      {"balance", balance(), 123456, "  $1,234.56 "},
      {"balance negative", balance(), -123456, "  $1,234.56-"},
      {"balance zero", balance(), 0, "      $0.00 "},
      {"balance cents", balance(), 5, "      $0.05 "},
      {"balance largest", balance(), -99999999, "$999,999.99-"},
      {"balance overflow", balance(), 100000000, "************"},
      {"$#,##9.99 no comma next to a blank", money4(), 99999, "  $999.99"},
      {"$#,##9.99 first comma", money4(), 100000, "$1,000.00"},
      {"$#,##9.99 negative without a minus column", money4(), -100, "*********"},
      {"$#,##9.99 overflow", money4(), 1000000, "*********"},
      {"$##,##9.99-", money5(), 1234567, "$12,345.67 "},
      {"$##,##9.99- below one", money5(), -50, "     $0.50-"},
      {"$##,##9 (7 wide)", Picture::number(5).currency().commas(), 999, "   $999"},
      {"$##,##9 full", Picture::number(5).currency().commas(), 12345, "$12,345"},
      {"$###,##9 (8 wide)", Picture::number(6).currency().commas(), 250000, "$250,000"},
      {"$##9.99- no commas (10 wide)", Picture::number(5, 2).currency().trailingMinus(), -1234567, "$12345.67-"},
      {"money 7 wide", Picture::number(4, 2), 123456, "1234.56"},
      {"money 8 wide with comma", Picture::number(4, 2).commas(), 123456, "1,234.56"},
      {"money 10 wide with comma", Picture::number(6, 2).commas(), 12345678, "123,456.78"},
      {"money 10 wide small", Picture::number(6, 2).commas(), 1, "      0.01"},
      {"count", Picture::number(5), 42, "   42"},
      {"count zero shows its units digit", Picture::number(5), 0, "    0"},
      {"count blank when zero", Picture::number(5).blankWhenZero(), 0, "     "},
      {"count blank when zero, not zero", Picture::number(5).blankWhenZero(), 42, "   42"},
      {"2 digits", Picture::number(2), 3, " 3"},
      {"2 digits overflow", Picture::number(2), 100, "**"},
      {"3-digit code", Picture::number(3), 7, "  7"},
      {"ZIP", Picture::number(5).zeroFill(), 501, "00501"},
      {"ZIP zero", Picture::number(5).zeroFill(), 0, "00000"},
      {"ZIP+4", Picture::number(4).zeroFill(), 42, "0042"},
      {"zero fill with commas", Picture::number(6).zeroFill().commas(), 501, "000,501"},
      {"leading minus before the $", Picture::number(4, 2).currency().leadingMinus(), -100, "   -$1.00"},
      {"leading minus column blank", Picture::number(4, 2).currency().leadingMinus(), 100, "    $1.00"},
      {"leading minus below one", Picture::number(3, 1).leadingMinus(), -5, "  -0.5"},
      {"most negative value", Picture::number(15, 6).trailingMinus(), INT64_MIN, "  9223372036854.775808-"},
      {"ssn", ssn(), 123456789, "123-45-6789"},
      {"ssn zero filled", ssn(), 501, "000-00-0501"},
      {"ssn negative", ssn(), -1, "***********"},
      {"ssn overflow", ssn(), 1234567890, "***********"},
      {"patient", Picture::pattern("###-##-####-#"), 1234567893, "123-45-6789-3"},
      {"phone", Picture::pattern("(###) ###-####"), 8005551234, "(800) 555-1234"},
      {"phone compact", Picture::pattern("(###)###-####"), 8005551234, "(800)555-1234"},
      {"phone blank when zero", Picture::pattern("(###) ###-####").blankWhenZero(), 0, "              "},
      {"date: month's zero is a blank", Picture::date(), day(2026, 5, 1), " 5/01/26"},
      {"date two-digit month", Picture::date(), day(2026, 12, 22), "12/22/26"},
      {"date 1960", Picture::date(), kDay1960, " 1/01/60"},
      {"no date", Picture::date(), 0, "        "},
      {"date width 10", Picture::date(10), day(2026, 5, 1), " 5/01/2026"},
      {"date beyond year 9999", Picture::date(10), day(10000, 1, 1), "**********"},
      {"long date", Picture::longDate(), day(2026, 12, 22), "Dec 22,2026"},
      {"long date: day's zero is a blank", Picture::longDate(), day(2027, 1, 5), "Jan  5,2027"},
      {"long date 1960", Picture::longDate(), kDay1960, "Jan  1,1960"},
      {"no long date", Picture::longDate(), 0, "           "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.pic.format(c.value), c.shown);
    EXPECT_EQ(c.pic.width(), static_cast<int>(c.shown.size()));
    // A field reads back what it shows (stars are never a value, long dates are display only).
    if (c.shown.find('*') == std::string::npos && c.pic.kind() != Picture::Kind::LongDate) {
      // Blank displays must read back as 0. A row with an eight-wide date has to stay within 1947
      // to 2046, or its two-digit year would come back in another century.
      EXPECT_EQ(c.pic.parseNumber(c.shown), std::optional<std::int64_t>(c.value));
    }
  }
}

// Numbers are read loosely, patterns by position. In a number, blanks, commas and the $ drop out
// and missing decimals become zeros, so 12.5 is 1250, but 1.234 is refused and not rounded. A
// pattern skips whatever stands at its literal positions, which is why 123x45x6789 passes, yet
// needs a digit at each # unless all of them are blank. A date takes slashed parts or an unbroken
// run of six digits, or eight in width 10.
TEST_F(PictureTest, ParsesEntriesOrRefusesThem) {
  // An empty optional, kept apart from 0, which is what a blank number, pattern or short date
  // entry gives.
  const std::optional<std::int64_t> refused;
  struct Case {
    const char* what;
    Picture pic;
    const char* typed;
    // int64 is a limit of its own: 9999999999999.999999 has 13 integer digits where 15 are
    // allowed, but scaled by a million it is 19 nines, beyond about 9.22e18. 12/28/1800 is refused
    // because it is day 0, already taken for no date; the next day is 1.
    std::optional<std::int64_t> value;
  } cases[] = {
      {"number as shown", balance(), "  $1,234.56 ", 123456},
      {"number trailing minus", balance(), "  $1,234.56-", -123456},
      {"number leading minus", balance(), "-1234.56", -123456},
      {"minus before the $", balance(), "-$5", -500},
      {"minus after the $", balance(), "$-5", -500},
      {"whole units", balance(), "12", 1200},
      {"fewer decimals", balance(), "12.5", 1250},
      {"point first", balance(), ".5", 50},
      {"all blank", balance(), "            ", 0},
      {"leading zeros do not count", balance(), "0001234.00", 123400},
      {"too many decimals", balance(), "1.234", refused},
      {"too many integer digits", balance(), "1234567", refused},
      {"minus inside", balance(), "1-2", refused},
      {"two minus signs", balance(), "--5", refused},
      {"minus at both ends", balance(), "-5-", refused},
      {"two points", balance(), "1.2.3", refused},
      {"stray letter", balance(), "12a", refused},
      {"lone minus", balance(), "-", refused},
      {"lone point", balance(), ".", refused},
      {"blanks inside are ignored", Picture::number(5), " 4 2 ", 42},
      {"point with no decimals", Picture::number(5), "5.", 5},
      {"decimals where there are none", Picture::number(5), ".5", refused},
      {"minus without a minus column", Picture::number(5), "-5", refused},
      {"trailing minus without a minus column", money4(), "5-", refused},
      {"leading-minus picture", Picture::number(4, 2).currency().leadingMinus(), "-$1.00", -100},
      {"18 digits fit", Picture::number(15, 6), "999999999999.999999", 999999999999999999},
      {"beyond int64", Picture::number(15, 6), "9999999999999.999999", refused},
      {"ssn", ssn(), "123-45-6789", 123456789},
      {"ssn leading zeros", ssn(), "000-00-0501", 501},
      {"ssn all blank", ssn(), "   -  -    ", 0},
      {"ssn literals are not read", ssn(), "123x45x6789", 123456789},
      {"ssn blank among digits", ssn(), "123-45-678 ", refused},
      {"ssn typed short", ssn(), "123", refused},
      {"ssn letter", ssn(), "12a-45-6789", refused},
      {"patient", Picture::pattern("###-##-####-#"), "123-45-6789-3", 1234567893},
      {"phone", Picture::pattern("(###) ###-####"), "(800) 555-1234", 8005551234},
      {"phone compact", Picture::pattern("(###)###-####"), "(800)555-1234", 8005551234},
      {"date as shown", Picture::date(), " 5/01/26", day(2026, 5, 1)},
      {"date short parts", Picture::date(), "5/1/26  ", day(2026, 5, 1)},
      {"date blanks around parts", Picture::date(), " 5/ 1/26", day(2026, 5, 1)},
      {"date six digits", Picture::date(), "050126", day(2026, 5, 1)},
      {"no date", Picture::date(), "        ", 0},
      {"window's last year", Picture::date(), "12/31/46", day(2046, 12, 31)},
      {"window's first year", Picture::date(), "1/1/47", day(1947, 1, 1)},
      {"leap day", Picture::date(), "2/29/24", day(2024, 2, 29)},
      {"no leap day", Picture::date(), "2/29/25", refused},
      {"month 13", Picture::date(), "13/01/26", refused},
      {"February 30", Picture::date(), "02/30/26", refused},
      {"month 0", Picture::date(), "00/10/26", refused},
      {"four-digit year in width 8", Picture::date(), "5/1/2026", refused},
      {"eight digits in width 8", Picture::date(), "05012026", refused},
      {"four-digit year in width 10", Picture::date(10), " 5/01/2026", day(2026, 5, 1)},
      {"eight digits in width 10", Picture::date(10), "05012026", day(2026, 5, 1)},
      {"four-digit year outside the window", Picture::date(10), "1/1/1900", day(1900, 1, 1)},
      {"the day that means no date", Picture::date(10), "12/28/1800", refused},
      {"the day after it", Picture::date(10), "12/29/1800", 1},
      {"year 0000", Picture::date(10), "1/1/0000", refused},
      {"three-digit year", Picture::date(10), "5/1/026", refused},
      {"one-digit year", Picture::date(), "5/1/6", refused},
      {"three-digit month", Picture::date(10), "005/1/26", refused},
      {"dashes", Picture::date(), "5-1-26", refused},
      {"two parts", Picture::date(), "5/1", refused},
      {"four parts", Picture::date(10), "5/1/26/1", refused},
      {"blank inside the digits", Picture::date(), "5 1 26", refused},
      {"seven digits", Picture::date(10), "0501202", refused},
      {"long date is display only", Picture::longDate(), "Dec 22,2026", refused},
      {"long date blank", Picture::longDate(), "           ", refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ": \"" + c.typed + "\"");
    EXPECT_EQ(c.pic.parseNumber(c.typed), c.value);
  }
}

// The window runs from 79 years before this year to 20 after it. In 2026 that is 1947 to 2046 and
// in 2027 it is 1948 to 2047, so 47 changes century overnight. In 2080 it is 2001 to 2100, which
// puts 00 at the far end and 01 at the near one.
TEST_F(PictureTest, TwoDigitYearWindowMovesWithToday) {
  struct Case {
    int todayYear, todayMonth, todayDay;
    const char* typed;
    int year;
  } cases[] = {
      {2026, 12, 31, "1/1/47", 1947}, {2027, 1, 1, "1/1/47", 2047},  // the window moved on New Year's Day
      {2027, 1, 1, "1/1/48", 1948},   {2080, 6, 1, "1/1/00", 2100}, {2080, 6, 1, "1/1/01", 2001},
      {1999, 6, 1, "1/1/19", 2019},   {1999, 6, 1, "1/1/20", 1920},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.todayYear) + " " + c.typed);
    // Replaces the day set by SetUp, and has to come before the entry is parsed, as the window
    // follows the clock.
    today(c.todayYear, c.todayMonth, c.todayDay);
    EXPECT_EQ(Picture::date().parseNumber(c.typed), std::optional<std::int64_t>(day(c.year, 1, 1)));
  }
}

// A date of birth's two-digit year puts the date within the 100 years ending
// today, today included; the plain date picture keeps its window.
TEST_F(PictureTest, ABirthDatesTwoDigitYearIsNeverInTheFuture) {
  // The expected value is a full date because month and day decide the century here, not the year
  // alone: on 6/15/2031 the entry 6/15/31 stays in 2031, and 6/16/31, a day later, goes back to
  // 1931.
  struct Case {
    int todayYear, todayMonth, todayDay;
    const char* typed;
    int year, month, day;
  } cases[] = {
      {2031, 6, 15, "6/15/31", 2031, 6, 15},     // today
      {2031, 6, 15, "6/16/31", 1931, 6, 16},     // tomorrow a century ago
      {2031, 6, 15, "12/31/40", 1940, 12, 31},   //
      {2031, 6, 15, "1/1/00", 2000, 1, 1},       //
      {2031, 6, 15, "12/31/99", 1999, 12, 31},   //
      {2031, 6, 15, "2/29/00", 2000, 2, 29},     // a leap day of the century chosen
      {2000, 1, 1, "1/1/00", 2000, 1, 1},        //
      {2000, 1, 1, "1/2/00", 1900, 1, 2},        //
      {1999, 12, 31, "12/31/99", 1999, 12, 31},  //
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.todayYear) + "-" + std::to_string(c.todayMonth) + "-" + std::to_string(c.todayDay) +
                 " " + c.typed);
    today(c.todayYear, c.todayMonth, c.todayDay);
    EXPECT_EQ(Picture::date().birthDate().parseNumber(c.typed),
              std::optional<std::int64_t>(day(c.year, c.month, c.day)));
  }
  // The loop leaves the clock in 1999, so it is set again. In 2031 the plain window is 1952 to
  // 2051, which puts 12/31/40 in 2040 where the birth date row above has 1940.
  today(2031, 6, 15);
  EXPECT_EQ(Picture::date().parseNumber("12/31/40"), std::optional<std::int64_t>(day(2040, 12, 31)));
  EXPECT_EQ(Picture::date().birthDate().parseNumber("2/29/01"), std::nullopt);  // not in 1901 either
  // A four-digit year is taken as typed.
  EXPECT_EQ(Picture::date(10).birthDate().parseNumber("1/1/2040"), std::optional<std::int64_t>(day(2040, 1, 1)));
}

TEST_F(PictureTest, TextPadsCutsAndTrims) {
  Picture t = Picture::text(5);
  EXPECT_EQ(t.width(), 5);
  EXPECT_EQ(t.format("ab"), "ab   ");
  // Text too long for its field is cut on the right, where a number would turn to stars.
  EXPECT_EQ(t.format("abcdefg"), "abcde");
  EXPECT_EQ(t.parseText("  a b  "), "  a b") << "leading and inner blanks are the user's";
  EXPECT_EQ(t.parseText("abcdefg"), "abcde");
  // Blanks at the end are taken for the padding that format adds, so an untouched field is empty
  // text and not five blanks.
  EXPECT_EQ(t.parseText("     "), "");
}

// accepts judges one character at one position without the rest of the entry, so a comma or minus
// it lets through may still be refused by parseNumber. Patterns take only digits at their #
// places; a number also takes its $, comma, point, minus and blank, since these move with the
// value.
TEST_F(PictureTest, TypingRules) {
  const Picture phone = Picture::pattern("(###) ###-####");
  struct Case {
    const char* what;
    Picture pic;
    // Counted from 0, so the 14-wide phone ends at 13 and the 12-wide balance at 11. Positions
    // outside the field, -1 included, are neither literal nor open to typing.
    int pos;
    char c;
    bool literal, accepted;
  } cases[] = {
      {"pattern literal", phone, 0, '1', true, false},
      {"pattern blank literal", phone, 5, '1', true, false},
      {"pattern digit position", phone, 1, '1', false, true},
      {"pattern blank at a digit position", phone, 1, ' ', false, false},
      {"pattern letter", phone, 13, 'a', false, false},
      {"pattern past the end", phone, 14, '1', false, false},
      {"pattern before the start", phone, -1, '1', false, false},
      {"number $", balance(), 0, '$', false, true},
      {"number comma", balance(), 3, ',', false, true},
      {"number minus", balance(), 11, '-', false, true},
      {"number point", balance(), 8, '.', false, true},
      {"number blank", balance(), 8, ' ', false, true},
      {"number letter", balance(), 0, 'a', false, false},
      {"number past the end", balance(), 12, '1', false, false},
      {"date slash", Picture::date(), 2, '/', false, true},
      {"date digit", Picture::date(), 7, '9', false, true},
      {"date dash", Picture::date(), 2, '-', false, false},
      {"date past width 8", Picture::date(), 8, '9', false, false},
      {"date width 10", Picture::date(10), 9, '9', false, true},
      {"long date", Picture::longDate(), 0, 'J', false, false},
      {"text tilde", Picture::text(3), 2, '~', false, true},
      {"text blank", Picture::text(3), 0, ' ', false, true},
      {"text tab", Picture::text(3), 0, '\t', false, false},
      {"text DEL", Picture::text(3), 0, '\x7f', false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.pic.isLiteral(c.pos), c.literal);
    EXPECT_EQ(c.pic.accepts(c.pos, c.c), c.accepted);
  }
}

// A count that does not fit its field shows the largest number that fits with a
// '+' in the field's last position, never stars, and never wider than the field.
TEST_F(PictureTest, CountsThatDoNotFitShowTheLargestThatFitsAndAPlus) {
  // Five digits hold up to 99999. From 100000 on, the last place goes to the '+' and four nines
  // remain, so 9999+ reads as more than that.
  struct Case {
    int digits;
    std::int64_t value;
    std::string shown;
  } cases[] = {
      {5, 0, "    0"},         {5, 3, "    3"},         {5, 99999, "99999"}, {5, 100000, "9999+"},
      {5, 123456789, "9999+"}, {5, INT64_MAX, "9999+"}, {4, 9999, "9999"},   {4, 10000, "999+"},
      {4, 1000000, "999+"},    {2, 99, "99"},           {2, 100, "9+"},      {6, 1000000, "99999+"},
      {5, -1, "*****"},  // a count is never negative: no figure rather than a wrong one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.digits) + " digits, " + std::to_string(c.value));
    const Picture p = Picture::count(c.digits);
    EXPECT_EQ(p.width(), c.digits);
    EXPECT_EQ(p.format(c.value), c.shown);
  }
  // Modifiers of a number still apply, and the field keeps its width.
  EXPECT_EQ(Picture::count(5).commas().format(100000), "9,999+");
  EXPECT_EQ(Picture::count(5).commas().format(12345), "12,345");
  // Amounts keep their stars.
  EXPECT_EQ(Picture::number(5).format(100000), "*****");
  // A single column would hold the '+' with no digit before it.
  EXPECT_THROW(Picture::count(1), std::invalid_argument);
}

// Building an impossible picture throws invalid_argument; asking a valid picture for another
// kind's operation throws logic_error. The standard derives the first from the second, so the last
// three checks would also pass on invalid_argument.
TEST_F(PictureTest, MisuseThrows) {
  EXPECT_THROW(Picture::text(0), std::invalid_argument);
  EXPECT_THROW(Picture::number(0), std::invalid_argument);
  EXPECT_THROW(Picture::number(16), std::invalid_argument);
  EXPECT_NO_THROW(Picture::number(15, 6));
  // Decimals run from 0 to 6: the line above has the largest number accepted, this one the first
  // refused.
  EXPECT_THROW(Picture::number(5, 7), std::invalid_argument);
  EXPECT_THROW(Picture::number(5, -1), std::invalid_argument);
  // Dots are not digit places, and a pattern without a single # could show no value.
  EXPECT_THROW(Picture::pattern("(...) ...-...."), std::invalid_argument);
  EXPECT_THROW(Picture::pattern(""), std::invalid_argument);
  EXPECT_THROW(Picture::pattern(std::string(19, '#')), std::invalid_argument);
  EXPECT_THROW(Picture::date(9), std::invalid_argument);
  EXPECT_THROW(Picture::text(5).commas(), std::invalid_argument);
  EXPECT_THROW(Picture::date().zeroFill(), std::invalid_argument);
  EXPECT_THROW(Picture::number(5).birthDate(), std::invalid_argument);
  // A long date is never read from an entry, so a rule for typed years has nothing to work on.
  EXPECT_THROW(Picture::longDate().birthDate(), std::invalid_argument);
  EXPECT_THROW(ssn().currency(), std::invalid_argument);
  // A number has one place for its sign, before it or after it.
  EXPECT_THROW(Picture::number(5).trailingMinus().leadingMinus(), std::invalid_argument);
  // Text pairs format of a string with parseText, numbers pair format of an integer with
  // parseNumber; nothing is converted between the two.
  EXPECT_THROW(Picture::text(5).format(std::int64_t{1}), std::logic_error);
  EXPECT_THROW(Picture::number(5).format("1"), std::logic_error);
  EXPECT_THROW(Picture::text(5).parseNumber("1"), std::logic_error);
}

}  // namespace
}  // namespace kvt
