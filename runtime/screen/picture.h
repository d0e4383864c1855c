// Edit pictures: how a value looks in a screen field or a report column, and how
// the text a user typed into an entry field becomes a value again. One Picture
// serves both directions, so a field always reads back what it shows.
//
// Kinds and their values:
//   Text      a string.                         text(width)
//   Number    a raw scaled integer (Decimal's    number(intDigits, decimals) and
//             raw: 12345 with 2 decimals is      the modifiers below
//             123.45).
//   Pattern   the digits of an integer poured    pattern("###-##-####")
//             into the '#' positions of a mask.
//   Date      a day number (date.h), mm/dd/yy    date(8), date(10)
//             or mm/dd/yyyy; 0 = no date.
//   LongDate  a day number as "Mon dd,yyyy";     longDate()
//             display only.
//
// Display rules (format):
//  1. Every result is exactly width() characters.
//  2. Text: blank padded or cut to width().
//  3. Number: right aligned. width() = (currency ? 1 : 0) + (a minus column ? 1 : 0)
//     + intDigits + (commas ? (intDigits - 1) / 3 : 0) + (decimals ? decimals + 1 : 0).
//     - Leading zeros of the integer part are blanks, except with zeroFill(), where
//       all intDigits positions show. The units digit always shows ("0", "0.50").
//     - blankWhenZero(): the value 0 shows as width() blanks.
//     - currency(): a '$' just before the first shown digit ("  $5.00").
//     - commas(): a ',' between groups of three shown integer digits, never next to
//       a blank ("  $999.99", " $1,000.00"); zero-filled digits get commas too.
//     - trailingMinus(): the last column is '-' for a negative value, else blank.
//     - leadingMinus(): a '-' just before the number, before the '$' ("-$1.00").
//       A picture has at most one minus column.
//     - Never a wrong figure: a negative value in a picture without a minus
//       column, or a value with more integer digits than intDigits, shows as
//       width() '*' characters.
//     - count(digits): the picture of a count of things (records, pending
//       transactions), number(digits) otherwise. A count with more digits than
//       the field has shows as the largest number of one digit less followed by
//       '+', in the field's own width: count(5) shows 99999 as "99999" and
//       100000 or more as "9999+", count(4) 10000 as "999+". The '+' takes the
//       field's last position, so nothing beside the field is written over.
//       digits is at least 2. Amounts keep number(): a wrong sum is '*'s.
//  4. Pattern: the value's digits right aligned and zero filled into the '#'
//     positions, the other mask characters as they are: 123456789 with
//     "###-##-####" is "123-45-6789", 501 is "000-00-0501". A negative value or one
//     with more digits than the mask has '#' shows as '*'s. blankWhenZero() also
//     applies to patterns (0 shows as blanks).
//  5. Date: 0 is all blanks. Otherwise mm/dd/yy (width 8) or mm/dd/yyyy (width 10),
//     the month's leading zero a blank: 1 May 2026 is " 5/01/26" or " 5/01/2026".
//  6. LongDate: 0 is 11 blanks; otherwise three-letter month, blank, day with a
//     leading blank instead of a zero, comma, four-digit year: "Jan  5,2027".
//  7. Dates of years outside 1..9999 show as '*'s.
//
// Entry rules (parseNumber, parseText). 'edited' is the field's text as the user
// left it: width() characters that may hold blanks. nullopt means refused: the
// entry engine beeps and keeps the cursor in the field.
//  8. Number: blanks, '$' and ',' are ignored wherever they stand. What remains is
//     digits, at most one '.', and at most one '-' as the first or the last
//     character; the '-' only in a picture with a minus column. Nothing left (an
//     all-blank field) is 0. Refused: any other character, a lone '-' or '.', more
//     significant integer digits than intDigits (leading zeros do not count), more
//     decimals than the picture has, a value beyond int64_t. The result is the raw
//     scaled value.
//  9. Pattern: only the '#' positions are read (the literals are the engine's).
//     All blank is 0; otherwise every '#' position must hold a digit, so a blank
//     among typed digits is refused.
// 10. Date: leading and trailing blanks are ignored; all blank is 0. Accepted:
//     m/d/yy with a one- or two-digit month and day (blanks around the parts are
//     allowed), or six digits mmddyy; with width 10 also a four-digit year, m/d/yyyy
//     or eight digits mmddyyyy. Refused: anything else, a date not in the calendar
//     (13/01/26, 02/30/26, 00/10/26), the year 0000, and 12/28/1800 (day number 0,
//     which would read back as "no date"). A two-digit year yy takes the century
//     that puts it in the 100 years ending 20 years after today's year
//     (clock::today()): in 2026 the window is 1947..2046, so 46 is 2046 and 47 is
//     1947. A date picture marked birthDate() puts a two-digit year instead in
//     the 100 years ending today, so that a date of birth is never in the
//     future: on 1 May 2026, 5/01/26 is 2026 and 5/02/26 is 1926. The result is
//     the day number.
// 11. LongDate is display only: parseNumber refuses every text.
// 12. Text: parseText returns the text cut to width() without trailing blanks.
//
// Typing (isLiteral, accepts), positions 0-based within width():
// 13. isLiteral(pos) is true only at a Pattern's non-'#' positions: the cursor
//     skips them while typing.
// 14. accepts(pos, c): Text any printable character 32..126; Number digits, '.',
//     '-', '$', ',' and blank (rule 8 judges the whole text when the field is
//     left); Pattern digits at '#' positions only; Date digits, '/' and blank;
//     LongDate nothing. Outside 0..width()-1 nothing is accepted.
//
// Misuse:
// 15. Bad builder arguments throw std::invalid_argument: width < 1, intDigits
//     outside 1..15, decimals outside 0..6, a mask without '#' or with more than
//     18 of them, a date width other than 8 or 10, a count of fewer than 2
//     digits, a number modifier on a picture
//     that is not a Number (blankWhenZero: not a Number or Pattern), birthDate()
//     on a picture that is not a Date, and a second minus column.
// 16. A value of the wrong kind is a programming error and throws
//     std::logic_error: format(int64_t) on a Text picture, format(string_view) on
//     any other kind, parseNumber on a Text picture. parseText works on every kind.
//
//   Picture balance = Picture::number(6, 2).currency().commas().trailingMinus();
//   balance.format(-123456)            // "  $1,234.56-"
//   Picture::pattern("(###) ###-####").format(8005551234)  // "(800) 555-1234"
//   Picture::date().parseNumber("5/1/26")                   // day of 1 May 2026
//   Picture::count(4).format(12345)                         // "999+"
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kvt {

class Picture {
 public:
  enum class Kind { Text, Number, Pattern, Date, LongDate };

  static Picture text(int width);
  static Picture number(int intDigits, int decimals = 0);
  static Picture count(int digits);
  static Picture pattern(std::string_view mask);
  static Picture date(int width = 8);
  static Picture longDate();

  // Number modifiers (rule 3); each returns *this for chaining.
  Picture& zeroFill();
  Picture& blankWhenZero();  // also on a Pattern
  Picture& currency();
  Picture& commas();
  Picture& trailingMinus();
  Picture& leadingMinus();
  // Date modifier (rule 10): a two-digit year is never in the future.
  Picture& birthDate();

  Kind kind() const { return kind_; }
  int width() const;
  int decimals() const { return decimals_; }
  int intDigits() const { return intDigits_; }       // a Pattern: its number of '#'
  const std::string& mask() const { return mask_; }  // a Pattern's mask, else empty

  std::string format(std::int64_t value) const;
  std::string format(std::string_view text) const;

  std::optional<std::int64_t> parseNumber(std::string_view edited) const;
  std::string parseText(std::string_view edited) const;

  bool isLiteral(int pos) const;
  bool accepts(int pos, char c) const;

 private:
  explicit Picture(Kind k) : kind_(k) {}
  void requireNumber(const char* modifier) const;
  std::string formatNumber(std::int64_t value) const;
  std::string formatPattern(std::int64_t value) const;
  std::string formatDate(std::int64_t value) const;
  std::optional<std::int64_t> parseNumberText(std::string_view edited) const;
  std::optional<std::int64_t> parsePattern(std::string_view edited) const;
  std::optional<std::int64_t> parseDate(std::string_view edited) const;

  Kind kind_;
  int width_ = 0;  // Text, Pattern, Date, LongDate; a Number computes its width
  int intDigits_ = 0;
  int decimals_ = 0;
  bool zeroFill_ = false;
  bool blankWhenZero_ = false;
  bool currency_ = false;
  bool commas_ = false;
  bool trailingMinus_ = false;
  bool leadingMinus_ = false;
  bool plusWhenOver_ = false;  // count(): too many digits show as 9...9+
  bool birthDate_ = false;
  std::string mask_;  // Pattern
};

}  // namespace kvt
