// Conversions between field values and their CSV text.
#include "tools/admin/field_text.h"

#include <cstdint>
#include <optional>

#include "runtime/base/date.h"
#include "tools/admin/code_page_text.h"

namespace kvt::admin {
namespace {

// Numbers too large for any field saturate here instead of overflowing.
constexpr std::int64_t kHuge = INT64_MAX;

// The test comes before the multiplication, so the product cannot overflow. With v =
// 922337203685477580, digit 7 gives exactly INT64_MAX, while digit 8 saturates. A saturated value
// stays there whatever digits follow.
std::int64_t timesTenPlus(std::int64_t v, int digit) { return v > (kHuge - digit) / 10 ? kHuge : v * 10 + digit; }

// Returns -1 for a non-hex character, which callers must test, since 0 is a valid digit.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A CSV text as messages show it: Escaped, bytes outside printable ASCII as \xHH;
// Plain, those above it in UTF-8 and controls as \xHH; the rest (backslashes too)
// as written; a long one by its start (shownStart).
std::string shownText(std::string_view t, TextForm form) {
  std::string out;
  // Goes byte by byte because escapeBytes would turn the user's own backslash into \x5C. The cut
  // counts input bytes, so the shown text can be longer than kShownBytes.
  for (char c : t.substr(0, kShownBytes)) {
    const std::string_view b(&c, 1);
    if (c == '\\') out += c;
    else if (form == TextForm::Plain && static_cast<unsigned char>(c) >= 0x80) appendUtf8(out, b);
    else out += escapeBytes(b, form);
  }
  return t.size() > kShownBytes ? out + "..." : out;
}

// Strips blanks only, not tabs. The result is a view into the caller's bytes.
std::string_view trimRight(std::string_view t) {
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t;
}

// Digits of t onto v; false when t holds a non-digit.
bool addDigits(std::string_view t, std::int64_t* v) {
  // Continues from the value already in *v, so calling it for the whole part and then the fraction
  // joins them: "12.5" gives 12, then 125. After a failure *v is partly advanced and must be
  // dropped.
  for (char c : t) {
    if (c < '0' || c > '9') return false;
    *v = timesTenPlus(*v, c - '0');
  }
  return true;
}

// [-+]digits[.digits] scaled to `decimals` places. Sets *reason on failure.
std::optional<std::int64_t> parseNumber(std::string_view t, int decimals, const std::string& shown,
                                        std::string* reason) {
  if (t.empty()) return 0;
  bool neg = t[0] == '-';
  if (t[0] == '-' || t[0] == '+') t.remove_prefix(1);
  std::size_t point = t.find('.');
  std::string_view whole = t.substr(0, point);
  std::string_view frac = point == std::string_view::npos ? std::string_view() : t.substr(point + 1);
  std::int64_t v = 0;
  // Refuses a lone sign or point but takes "5." and ".5". A second sign or point counts as a
  // non-digit and fails here.
  if (whole.size() + frac.size() == 0 || !addDigits(whole, &v) || !addDigits(frac, &v)) {
    *reason = shown + " is not a number";
    return std::nullopt;
  }
  // Counts digits as written, so "1.50" is refused for a field with one decimal although its last
  // digit is zero.
  if (static_cast<int>(frac.size()) > decimals) {
    *reason = decimals == 0 ? shown + " is not a whole number"
                            : shown + " has more than " + std::to_string(decimals) + " decimals";
    return std::nullopt;
  }
  // Pads to the field's scale: "12.5" with two decimals goes from 125 to 1250.
  for (int i = static_cast<int>(frac.size()); i < decimals; ++i) v = timesTenPlus(v, 0);
  return neg ? -v : v;
}

// Export and import share this test, so a day written as a plain number is one that import accepts
// as a number.
bool hasFourDigitYear(Date d) {
  int y = calendarDate(d).year;
  return y >= 0 && y <= 9999;
}

// Decodes text and checks its length against width (trailing blanks aside).
bool decodeText(std::string_view text, std::size_t width, TextForm form, std::string* bytes, std::string* reason) {
  // Decoding comes before measuring, so \x41 counts as one character, not four. A blank written as
  // \x20 at the end is trimmed like a plain one.
  if (!unescapeBytes(text, bytes, reason, form)) return false;
  std::string_view t = trimRight(*bytes);
  if (t.size() > width) {
    *reason = "\"" + shownStart(t, form) + "\" is " + std::to_string(t.size()) + " characters, the field holds " +
              std::to_string(width);
    return false;
  }
  bytes->resize(t.size());
  return true;
}

}  // namespace

std::string shownStart(std::string_view bytes, TextForm form) {
  // Cut first, escaped after, so that no \xHH is split.
  std::string out = escapeBytes(bytes.substr(0, kShownBytes), form);
  if (form == TextForm::Plain) out = utf8Text(out);
  return bytes.size() > kShownBytes ? out + "..." : out;
}

std::string escapeBytes(std::string_view bytes, TextForm form) {
  static const char kHex[] = "0123456789ABCDEF";
  const unsigned char last = form == TextForm::Plain ? 0xFF : 0x7E;  // the last byte written as it is
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    // Plain char may be signed; without the cast, a byte such as 0xE9 could be negative and index
    // kHex out of bounds.
    auto c = static_cast<unsigned char>(ch);
    // 0x7F needs its own test, since the Plain limit of 0xFF lets it through. The backslash is
    // escaped so that one in the output can only start \xHH.
    if (c < 0x20 || c > last || c == 0x7F || c == '\\') {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += ch;
    }
  }
  return out;
}

bool unescapeBytes(std::string_view text, std::string* bytes, std::string* reason, TextForm form) {
  bytes->clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      *bytes += text[i];
      continue;
    }
    // The bound ensures that both hex digits exist: for "\x41" at i = 0 the size is 4, and 3 < 4
    // holds.
    if (i + 3 < text.size() && text[i + 1] == 'x') {
      int hi = hexDigit(text[i + 2]);
      int lo = hexDigit(text[i + 3]);
      if (hi >= 0 && lo >= 0) {
        *bytes += static_cast<char>(hi * 16 + lo);
        // Together with the loop's own increment this steps over the four characters.
        i += 3;
        continue;
      }
    }
    *reason = "backslash not followed by xHH in \"" + shownText(text, form) + "\"";
    return false;
  }
  return true;
}

std::string fieldText(const FieldDesc& f, const void* rec, TextForm form) {
  switch (f.kind) {
    case FieldKind::Str: {
      const std::string_view t = trimRight(f.getText(rec));
      return escapeBytes(t, form);
    }
    case FieldKind::Decimal: return scaledText(f.getInt(rec), f.decDigits);
    case FieldKind::Date: {
      Date d = static_cast<Date>(f.getInt(rec));
      if (d == 0) return "";
      return hasFourDigitYear(d) ? isoDate(d) : std::to_string(d);
    }
    default: return std::to_string(f.getInt(rec));
  }
}

std::string memoText(const MemoDesc& m, const void* rec, TextForm form) {
  const std::string_view t = trimRight(m.getText(rec));
  return escapeBytes(t, form);
}

// The text is decoded or parsed into locals first, so a refusal leaves rec as it was.
bool setFieldText(const FieldDesc& f, void* rec, std::string_view text, std::string* reason, TextForm form) {
  if (f.kind == FieldKind::Str) {
    std::string bytes;
    if (!decodeText(text, f.width, form, &bytes, reason)) return false;
    f.setText(rec, bytes);
    return true;
  }
  const std::string shown = shownText(text, form);
  std::int64_t v = 0;
  // An empty date skips this branch and becomes 0 through parseNumber.
  if (f.kind == FieldKind::Date && !text.empty()) {
    if (auto d = parseIsoDate(text)) {
      v = *d;
    } else {
      std::string ignored;
      auto n = parseNumber(text, 0, shown, &ignored);
      // A day number is taken only when its year has no four-digit form; other days must be
      // written yyyy-mm-dd. The range tests come before the cast to Date, so a huge number is
      // refused and not narrowed. The search for a point refuses "5.", which parseNumber accepts.
      bool plain = n && text.find('.') == std::string_view::npos && *n >= f.minValue() && *n <= f.maxValue() &&
                   !hasFourDigitYear(static_cast<Date>(*n));
      if (!plain) {
        *reason = shown + " is not a date (yyyy-mm-dd)";
        return false;
      }
      v = *n;
    }
  } else {
    auto n = parseNumber(text, f.kind == FieldKind::Decimal ? f.decDigits : 0, shown, reason);
    if (!n) return false;
    v = *n;
  }
  // The field's range is enforced here, which also catches numbers that saturated while parsing.
  if (!f.setInt(rec, v)) {
    *reason = shown + " is out of range";
    return false;
  }
  return true;
}

bool setMemoText(const MemoDesc& m, void* rec, std::string_view text, std::string* reason, TextForm form) {
  std::string bytes;
  if (!decodeText(text, m.length, form, &bytes, reason)) return false;
  m.setText(rec, bytes);
  return true;
}

}  // namespace kvt::admin
