// Edit pictures: display and entry of texts, numbers, digit patterns and dates.
// The rules are those of picture.h; the numbers there are cited here.
#include "runtime/screen/picture.h"

#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include "runtime/base/clock.h"
#include "runtime/base/date.h"

namespace kvt {
namespace {

// Turns stored integers and texts into fixed-width fields and reads typed fields back. Builders
// make a Picture of one kind, modifiers set flags on it, and format() and parseNumber() switch on
// the kind to reach the matching helper. Numbers are held as integers scaled by the picture's
// decimals, dates as day numbers with 0 for no date. Values that do not fit show as stars, or as a
// capped figure with a plus in a count; numeric input that does not fit gives nullopt. Two-digit
// years depend on clock::today().
constexpr int kMaxIntDigits = 15;
// 15 integer digits and 6 decimals make 21 digits, more than an int64_t holds, so number entry
// checks each digit it appends for overflow.
constexpr int kMaxDecimals = 6;
constexpr int kMaxPatternDigits = 18;  // every 18-digit number fits an int64_t
constexpr int kLongDateWidth = 11;
// The two-digit year window ends this many years after today's year (rule 10).
constexpr int kCenturyLead = 20;

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n > 0 ? n : 0), ' '); }
std::string stars(int n) { return std::string(static_cast<std::size_t>(n), '*'); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::uint64_t magnitude(std::int64_t v) {
  // Through unsigned arithmetic, so that INT64_MIN has a magnitude too.
  return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

std::uint64_t pow10u(int n) {
  std::uint64_t r = 1;
  for (int i = 0; i < n; ++i) r *= 10;
  return r;
}

// "1234567" -> "1,234,567": commas only between digits, so never next to a blank.
std::string grouped(const std::string& digits) {
  std::string out;
  const std::size_t n = digits.size();
  for (std::size_t i = 0; i < n; ++i) {
    // n - i is the number of digits still to be written: for 7 digits the commas go before index 1
    // and index 4.
    if (i > 0 && (n - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The value of a run of digits, or -1 when it is empty or holds anything else.
int digitsValue(std::string_view s) {
  if (s.empty()) return -1;
  int v = 0;
  for (char c : s) {
    if (!isDigit(c)) return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

// Appends one decimal digit to an accumulated magnitude; false on overflow.
bool appendDigit(std::uint64_t& acc, char c) {
  // On false acc may already hold a wrapped value, so the caller must give the number up.
  return !__builtin_mul_overflow(acc, 10u, &acc) && !__builtin_add_overflow(acc, static_cast<unsigned>(c - '0'), &acc);
}

// The signed value of a magnitude, when it fits (INT64_MIN included).
std::optional<std::int64_t> signedValue(std::uint64_t mag, bool negative) {
  constexpr std::uint64_t kMax = static_cast<std::uint64_t>(INT64_MAX);
  // The negative side reaches one further: 2^63 is accepted with a minus and refused without.
  if (mag > kMax + (negative ? 1 : 0)) return std::nullopt;
  return negative ? static_cast<std::int64_t>(0 - mag) : static_cast<std::int64_t>(mag);
}

// The four-digit year of a two-digit one: the year ending in yy among the 100
// years that end kCenturyLead years after today's year.
int windowYear(int yy) {
  const int last = calendarDate(clock::today()).year + kCenturyLead;
  // back is how many years before the window's end the year lies, 0 to 99. With today in 2026 the
  // window ends in 2046: 46 gives back 0 and 2046, 47 gives back 99 and 1947. Adding 100 keeps the
  // remainder from going negative.
  const int back = ((last - yy) % 100 + 100) % 100;
  return last - back;
}

// The four-digit year of a two-digit one in a date of birth: the year ending in
// yy that puts month/day within the 100 years ending today.
int pastYear(int yy, int month, int day) {
  const CalendarDate today = calendarDate(clock::today());
  int year = today.year - today.year % 100 + yy;
  // Only a day strictly after today moves back a century. On 22 Dec 2026, 12/22/26 stays in 2026
  // and 12/23/26 becomes 1926.
  const bool afterToday =
      year > today.year || (year == today.year && (month > today.month || (month == today.month && day > today.day)));
  return afterToday ? year - 100 : year;
}

struct TypedDate {
  int month = -1, day = -1, year = -1, yearDigits = 0;
};

// "m/d/y" with blanks allowed around each part.
std::optional<TypedDate> splitSlashed(std::string_view s) {
  std::string_view parts[3];
  for (int i = 0; i < 3; ++i) {
    std::size_t slash = s.find('/');
    // The first two passes need a slash and the third must find none, so "1/2" and "1/2/3/4" are
    // both refused.
    if ((i < 2) != (slash != std::string_view::npos)) return std::nullopt;  // exactly two slashes
    parts[i] = trimBlanks(s.substr(0, slash));
    if (i < 2) s.remove_prefix(slash + 1);
  }
  if (parts[0].size() > 2 || parts[1].size() > 2) return std::nullopt;
  TypedDate t{digitsValue(parts[0]), digitsValue(parts[1]), digitsValue(parts[2]), static_cast<int>(parts[2].size())};
  // digitsValue() gives -1 for an empty part as well as for a stray character, so this also
  // refuses "1//26".
  if (t.month < 0 || t.day < 0 || t.year < 0) return std::nullopt;
  return t;
}

// mmddyy or mmddyyyy.
std::optional<TypedDate> splitDigits(std::string_view s) {
  if (s.size() != 6 && s.size() != 8) return std::nullopt;
  // Month and day take two digits each and the rest is the year: "010226" splits into 1, 2 and 26,
  // with yearDigits 2.
  TypedDate t{digitsValue(s.substr(0, 2)), digitsValue(s.substr(2, 2)), digitsValue(s.substr(4)),
              static_cast<int>(s.size()) - 4};
  if (t.month < 0 || t.day < 0 || t.year < 0) return std::nullopt;
  return t;
}

const char* const kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

// ---- Builders ----

Picture Picture::text(int width) {
  if (width < 1) throw std::invalid_argument("text picture: width must be at least 1");
  Picture p(Kind::Text);
  p.width_ = width;
  return p;
}

Picture Picture::number(int intDigits, int decimals) {
  if (intDigits < 1 || intDigits > kMaxIntDigits)
    throw std::invalid_argument("number picture: integer digits must be 1..15");
  if (decimals < 0 || decimals > kMaxDecimals) throw std::invalid_argument("number picture: decimals must be 0..6");
  Picture p(Kind::Number);
  p.intDigits_ = intDigits;
  p.decimals_ = decimals;
  return p;
}

Picture Picture::count(int digits) {
  // When the value is too large one digit column goes to the plus sign, and at least one digit
  // must remain beside it.
  if (digits < 2) throw std::invalid_argument("count picture: at least 2 digits");
  Picture p = number(digits);
  p.plusWhenOver_ = true;
  return p;
}

Picture Picture::pattern(std::string_view mask) {
  int digits = 0;
  for (char c : mask) digits += c == '#';
  if (digits == 0) throw std::invalid_argument("pattern picture: the mask has no '#'");
  if (digits > kMaxPatternDigits) throw std::invalid_argument("pattern picture: the mask has more than 18 '#'");
  Picture p(Kind::Pattern);
  p.mask_ = std::string(mask);
  p.width_ = static_cast<int>(mask.size());
  // For a pattern this counts the '#' places, while width_ also includes the literals.
  p.intDigits_ = digits;
  return p;
}

Picture Picture::date(int width) {
  if (width != 8 && width != 10) throw std::invalid_argument("date picture: width must be 8 or 10");
  Picture p(Kind::Date);
  p.width_ = width;
  return p;
}

Picture Picture::longDate() {
  Picture p(Kind::LongDate);
  p.width_ = kLongDateWidth;
  return p;
}

void Picture::requireNumber(const char* modifier) const {
  if (kind_ != Kind::Number)
    throw std::invalid_argument(std::string("picture: ") + modifier + " applies to number pictures only");
}

Picture& Picture::zeroFill() {
  requireNumber("zeroFill");
  zeroFill_ = true;
  return *this;
}

Picture& Picture::blankWhenZero() {
  // Patterns can be blank at zero too; every other kind goes through requireNumber() and throws
  // unless it is a number.
  if (kind_ != Kind::Pattern) requireNumber("blankWhenZero");
  blankWhenZero_ = true;
  return *this;
}

Picture& Picture::birthDate() {
  if (kind_ != Kind::Date) throw std::invalid_argument("picture: birthDate applies to date pictures only");
  birthDate_ = true;
  return *this;
}

Picture& Picture::currency() {
  requireNumber("currency");
  currency_ = true;
  return *this;
}

Picture& Picture::commas() {
  requireNumber("commas");
  commas_ = true;
  return *this;
}

Picture& Picture::trailingMinus() {
  requireNumber("trailingMinus");
  if (leadingMinus_) throw std::invalid_argument("picture: a number has one minus column at most");
  trailingMinus_ = true;
  return *this;
}

Picture& Picture::leadingMinus() {
  requireNumber("leadingMinus");
  if (trailingMinus_) throw std::invalid_argument("picture: a number has one minus column at most");
  leadingMinus_ = true;
  return *this;
}

int Picture::width() const {
  if (kind_ != Kind::Number) return width_;
  // A number's width is computed from its flags, so modifiers may be set in any order. Seven
  // integer digits and two decimals with currency, commas and a minus column take 1 + 1 + 7 + 2 +
  // 3 = 14 columns, as in "$1,234,567.89-".
  return (currency_ ? 1 : 0) + (leadingMinus_ || trailingMinus_ ? 1 : 0) + intDigits_ +
         (commas_ ? (intDigits_ - 1) / 3 : 0) + (decimals_ > 0 ? decimals_ + 1 : 0);
}

// ---- Display ----

std::string Picture::format(std::int64_t value) const {
  switch (kind_) {
    case Kind::Number: return formatNumber(value);
    case Kind::Pattern: return formatPattern(value);
    case Kind::Date:
    case Kind::LongDate: return formatDate(value);
    case Kind::Text: break;
  }
  throw std::logic_error("picture: a text picture shows texts, not numbers");
}

std::string Picture::format(std::string_view text) const {
  if (kind_ != Kind::Text) throw std::logic_error("picture: only a text picture shows texts");
  std::string out(text.substr(0, static_cast<std::size_t>(width_)));
  return out + blanks(width_ - static_cast<int>(out.size()));
}

std::string Picture::formatNumber(std::int64_t value) const {
  const int w = width();
  if (value == 0 && blankWhenZero_) return blanks(w);
  const bool negative = value < 0;
  // Without a minus column the sign could not be shown, so the field is starred rather than passed
  // off as positive.
  if (negative && !leadingMinus_ && !trailingMinus_) return stars(w);

  const std::uint64_t scale = pow10u(decimals_);
  const std::uint64_t mag = magnitude(value);
  // The value counts units of the last decimal: 12345 with two decimals splits into 123 here and
  // 45 for the fraction below.
  std::string digits = std::to_string(mag / scale);
  if (static_cast<int>(digits.size()) > intDigits_) {
    if (!plusWhenOver_) return stars(w);
    // A copy with one digit fewer formats the largest value it can hold, and the plus takes the
    // freed column: a count of 3 digits shows 1234 as "99+". The copy keeps the other modifiers,
    // but its plusWhenOver_ is cleared.
    Picture fits = *this;
    fits.intDigits_ = intDigits_ - 1;
    fits.plusWhenOver_ = false;
    const std::int64_t largest = std::int64_t(pow10u(intDigits_ - 1) - 1) * std::int64_t(scale);
    const std::string shown = fits.formatNumber(negative ? -largest : largest) + "+";
    // Losing a digit can also lose a comma: a 4-digit count with commas is 5 wide but shows "
    // 999+", so the text is padded to keep the field's width.
    return blanks(w - static_cast<int>(shown.size())) + shown;
  }
  // Zeros go in before the grouping, so they get commas as well: 12 in four digits with commas
  // becomes "0,012".
  if (zeroFill_) digits.insert(0, static_cast<std::size_t>(intDigits_) - digits.size(), '0');

  std::string body;
  if (leadingMinus_ && negative) body += '-';
  if (currency_) body += '$';
  body += commas_ ? grouped(digits) : digits;
  if (decimals_ > 0) {
    std::string frac = std::to_string(mag % scale);
    body += '.';
    // The remainder has lost its leading zeros; 5 hundredths must show as ".05", not ".5".
    body += std::string(static_cast<std::size_t>(decimals_) - frac.size(), '0') + frac;
  }
  // A value that is not negative still fills the minus column with a blank, which keeps the digits
  // of a list in line.
  if (trailingMinus_) body += negative ? '-' : ' ';
  return blanks(w - static_cast<int>(body.size())) + body;
}

std::string Picture::formatPattern(std::int64_t value) const {
  if (value == 0 && blankWhenZero_) return blanks(width_);
  if (value < 0) return stars(width_);
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) > intDigits_) return stars(width_);
  // Every '#' needs a digit, so short values are filled from the left: 123 in the mask "###-##"
  // becomes "00123" and shows as "001-23".
  digits.insert(0, static_cast<std::size_t>(intDigits_) - digits.size(), '0');

  std::string out = mask_;
  std::size_t next = 0;
  for (char& c : out)
    if (c == '#') c = digits[next++];
  return out;
}

std::string Picture::formatDate(std::int64_t value) const {
  if (value == 0) return blanks(width_);
  // Tested on the 64-bit value, before the cast to Date narrows the choice of day numbers.
  if (value < INT32_MIN || value > INT32_MAX) return stars(width_);
  const CalendarDate c = calendarDate(static_cast<Date>(value));
  // The layouts below have room for a year of four digits at most.
  if (c.year < 1 || c.year > 9999) return stars(width_);
  char buf[32];
  // The day is padded to two columns, so the text fills the 11 columns of kLongDateWidth: "Dec
  // 22,2026" or "Jan  5,2026".
  if (kind_ == Kind::LongDate) std::snprintf(buf, sizeof buf, "%s %2d,%04d", kMonthNames[c.month - 1], c.day, c.year);
  else if (width_ == 8) std::snprintf(buf, sizeof buf, "%2d/%02d/%02d", c.month, c.day, c.year % 100);
  else std::snprintf(buf, sizeof buf, "%2d/%02d/%04d", c.month, c.day, c.year);
  return buf;
}

// ---- Entry ----

std::optional<std::int64_t> Picture::parseNumber(std::string_view edited) const {
  switch (kind_) {
    case Kind::Number: return parseNumberText(edited);
    case Kind::Pattern: return parsePattern(edited);
    case Kind::Date: return parseDate(edited);
    case Kind::LongDate: return std::nullopt;  // display only (rule 11)
    case Kind::Text: break;
  }
  throw std::logic_error("picture: a text picture is read with parseText");
}

std::string Picture::parseText(std::string_view edited) const {
  // Characters past the field's width are ignored. Trailing blanks go because format() pads with
  // them; leading blanks are kept as part of the text.
  std::string_view s = edited.substr(0, static_cast<std::size_t>(width()));
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

std::optional<std::int64_t> Picture::parseNumberText(std::string_view edited) const {
  std::string s;  // the characters that count (rule 8)
  for (char c : edited)
    if (c != ' ' && c != '$' && c != ',') s += c;
  // A field left blank, or holding only '$' and commas, reads as zero and not as an error.
  if (s.empty()) return 0;

  bool negative = false;
  // A minus is taken at either end, whichever column the picture has. Only one is removed, so
  // "-5-" fails at the digit test below.
  if (s.front() == '-') {
    negative = true;
    s.erase(0, 1);
  } else if (s.back() == '-') {
    negative = true;
    s.pop_back();
  }
  if (negative && !leadingMinus_ && !trailingMinus_) return std::nullopt;

  std::uint64_t raw = 0;
  int intSignificant = 0, decimalsTyped = 0;
  bool point = false, anyDigit = false;
  for (char c : s) {
    if (c == '.') {
      if (point) return std::nullopt;
      point = true;
      continue;
    }
    if (!isDigit(c)) return std::nullopt;
    if (point) {
      if (++decimalsTyped > decimals_) return std::nullopt;
    } else if (intSignificant > 0 || c != '0') {
      // Leading zeros do not count towards the limit: with three integer digits "000123" passes
      // and "1234" is refused.
      if (++intSignificant > intDigits_) return std::nullopt;
    }
    if (!appendDigit(raw, c)) return std::nullopt;
    anyDigit = true;
  }
  // Refuses a lone "-" or ".", which would otherwise read as zero.
  if (!anyDigit) return std::nullopt;
  // Scales the entry to the picture's decimals: with two decimals "12.5" has gathered 125 and one
  // more zero makes it 1250.
  for (int i = decimalsTyped; i < decimals_; ++i)
    if (!appendDigit(raw, '0')) return std::nullopt;
  return signedValue(raw, negative);
}

std::optional<std::int64_t> Picture::parsePattern(std::string_view edited) const {
  std::uint64_t value = 0;
  bool anyTyped = false, anyBlank = false;
  for (std::size_t i = 0; i < mask_.size(); ++i) {
    // Only the '#' positions are read; what the edited text holds at a literal's place is not
    // checked.
    if (mask_[i] != '#') continue;
    // Text shorter than the mask counts as blank in the missing places.
    const char c = i < edited.size() ? edited[i] : ' ';
    if (c == ' ') {
      anyBlank = true;
    } else if (isDigit(c)) {
      anyTyped = true;
      appendDigit(value, c);  // at most 18 digits: cannot overflow
    } else {
      return std::nullopt;
    }
  }
  // An untouched field means 0, but a partly filled one is refused below, since a gap leaves it
  // open which digits were meant.
  if (!anyTyped) return 0;
  if (anyBlank) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

std::optional<std::int64_t> Picture::parseDate(std::string_view edited) const {
  const std::string_view s = trimBlanks(edited);
  if (s.empty()) return 0;
  const std::optional<TypedDate> t = s.find('/') != std::string_view::npos ? splitSlashed(s) : splitDigits(s);
  if (!t) return std::nullopt;

  int year = t->year;
  if (t->yearDigits == 2) {
    year = birthDate_ ? pastYear(year, t->month, t->day) : windowYear(year);
  } else if (t->yearDigits != 4 || width_ < 10 || year == 0) {
    return std::nullopt;
  }
  const std::optional<Date> day = dayNumber(year, t->month, t->day);
  if (!day || *day == 0) return std::nullopt;  // day 0 would read back as "no date"
  return *day;
}

// ---- Typing ----

bool Picture::isLiteral(int pos) const {
  return kind_ == Kind::Pattern && pos >= 0 && pos < width_ && mask_[static_cast<std::size_t>(pos)] != '#';
}

bool Picture::accepts(int pos, char c) const {
  if (pos < 0 || pos >= width()) return false;
  switch (kind_) {
    case Kind::Text: return c >= 32 && c <= 126;
    // Judges the character alone, not its place: "1-2" can be typed and is refused later by
    // parseNumberText().
    case Kind::Number: return isDigit(c) || c == '.' || c == '-' || c == '$' || c == ',' || c == ' ';
    case Kind::Pattern: return !isLiteral(pos) && isDigit(c);
    case Kind::Date: return isDigit(c) || c == '/' || c == ' ';
    case Kind::LongDate: return false;
  }
  return false;
}

}  // namespace kvt
