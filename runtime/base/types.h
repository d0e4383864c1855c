// Record field types of the suite's data files.
//
// Str<N>      fixed width, blank padded; assignment cuts or pads.
// Long/Short/Byte  signed 32-bit, signed 16-bit, unsigned 8-bit integers.
// Decimal<I,D> signed fixed point with I integer and D decimal digits, held as a
//             scaled 64-bit integer. Construction, arithmetic and conversions check
//             the range of I + D digits and throw DecimalRangeError instead of
//             wrapping or cutting digits silently.
// Dates are Long day numbers (see date.h).
//
// All types are trivially copyable and standard layout, so that record structs
// built from them can be copied, compared and described by offset (layout.h).
#pragma once

#include <algorithm>
#include <compare>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kvt {

using Long = std::int32_t;
using Short = std::int16_t;
using Byte = std::uint8_t;
using Date = Long;  // day number, 0 = no date

template <std::size_t N>
struct Str {
  static_assert(N > 0);
  static constexpr std::size_t size = N;
  char v[N];

  Str() { clear(); }
  Str(std::string_view s) { assign(s); }  // NOLINT: implicit, as assignment of a text
  Str(const char* s) { assign(s); }       // NOLINT
  Str& operator=(std::string_view s) {
    assign(s);
    return *this;
  }
  Str& operator=(const char* s) {
    assign(s);
    return *this;
  }

  void assign(std::string_view s) {
    std::size_t n = s.size() < N ? s.size() : N;
    std::memcpy(v, s.data(), n);
    std::memset(v + n, ' ', N - n);
  }
  void clear() { std::memset(v, ' ', N); }
  bool blank() const {
    for (char c : v)
      if (c != ' ') return false;
    return true;
  }
  std::string_view view() const { return {v, N}; }
  std::string str() const { return {v, N}; }
  // The text without its trailing blanks.
  std::string_view trimmed() const {
    std::size_t n = N;
    while (n > 0 && v[n - 1] == ' ') --n;
    return {v, n};
  }
  char& operator[](std::size_t i) { return v[i]; }
  char operator[](std::size_t i) const { return v[i]; }

  friend bool operator==(const Str& a, const Str& b) { return std::memcmp(a.v, b.v, N) == 0; }
  friend std::strong_ordering operator<=>(const Str& a, const Str& b) {
    int c = std::memcmp(a.v, b.v, N);
    return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
  }
  // Compares with a text as if the text were blank padded (or cut) to N.
  friend bool operator==(const Str& a, std::string_view b) { return a == Str(b); }
  friend bool operator==(const Str& a, const char* b) { return a == Str(b); }
};

class DecimalRangeError : public std::range_error {
 public:
  using std::range_error::range_error;
};

namespace detail {
constexpr std::int64_t pow10(int n) {
  std::int64_t r = 1;
  for (int i = 0; i < n; ++i) r *= 10;
  return r;
}
}  // namespace detail

// Plain text of a scaled integer with `decimals` places: optional minus, digits, a
// point and exactly `decimals` digits ("-12.50"). Decimal::toString and the field
// texts of generic tools both write numbers this way.
inline std::string scaledText(std::int64_t raw, int decimals) {
  std::uint64_t a = raw < 0 ? 0 - static_cast<std::uint64_t>(raw) : static_cast<std::uint64_t>(raw);
  std::uint64_t scale = static_cast<std::uint64_t>(detail::pow10(decimals));
  std::string s = std::to_string(a / scale);
  if (decimals > 0) {
    std::string f = std::to_string(a % scale);
    s += '.';
    s += std::string(static_cast<std::size_t>(decimals) - f.size(), '0') + f;
  }
  return raw < 0 ? "-" + s : s;
}

// How a conversion to fewer decimals treats the digits it drops.
enum class Rounding { Cut, HalfAwayFromZero };

template <int I, int D>
class Decimal {
  static_assert(I >= 0 && D >= 0 && I + D >= 1 && I + D <= 18);

 public:
  static constexpr int kInt = I;
  static constexpr int kDec = D;
  static constexpr std::int64_t kScale = detail::pow10(D);
  static constexpr std::int64_t kMaxRaw = detail::pow10(I + D) - 1;

  constexpr Decimal() = default;
  // Whole units: Decimal<9,2>(5) is 5.00.
  template <class T, class = std::enable_if_t<std::is_integral_v<T>>>
  Decimal(T whole) {  // NOLINT: implicit, as numeric assignment in the programs
    __int128 w = static_cast<__int128>(whole);
    if (w > kMaxRaw / kScale || w < -(kMaxRaw / kScale))
      throw DecimalRangeError(rangeText(static_cast<long double>(whole)));
    raw_ = static_cast<std::int64_t>(whole) * kScale;
  }

  static bool rawFits(std::int64_t raw) { return raw >= -kMaxRaw && raw <= kMaxRaw; }
  static Decimal fromRaw(std::int64_t raw) {
    if (!rawFits(raw)) throw DecimalRangeError(rangeText(static_cast<long double>(raw) / kScale));
    Decimal d;
    d.raw_ = raw;
    return d;
  }
  // Exact conversion from another decimal with no more decimals than this one.
  template <int I2, int D2>
  static Decimal from(Decimal<I2, D2> o) {
    static_assert(D2 <= D, "use convert() with a Rounding to drop decimals");
    return fromRaw(scaleUp(o.raw(), D - D2));
  }
  // Conversion that may drop decimals, cut toward zero or rounded.
  template <int I2, int D2>
  static Decimal convert(Decimal<I2, D2> o, Rounding r = Rounding::Cut) {
    return fromRaw(rescale(o.raw(), D2, D, r));
  }
  // Whether another decimal's value fits this type exactly (no digit lost).
  template <int I2, int D2>
  static bool fits(Decimal<I2, D2> o) {
    if constexpr (D2 > D) {
      if (o.raw() % detail::pow10(D2 - D) != 0) return false;
      return rawFits(o.raw() / detail::pow10(D2 - D));
    } else {
      std::int64_t limit = kMaxRaw / detail::pow10(D - D2);
      return o.raw() >= -limit && o.raw() <= limit;
    }
  }

  std::int64_t raw() const { return raw_; }
  bool isZero() const { return raw_ == 0; }
  bool negative() const { return raw_ < 0; }
  // Whole units, cut toward zero.
  std::int64_t whole() const { return raw_ / kScale; }
  double toDouble() const { return static_cast<double>(raw_) / static_cast<double>(kScale); }

  // Plain text: optional minus, digits, and D decimals after a point ("-12.50").
  std::string toString() const { return scaledText(raw_, D); }
  // Parses plain text as written by toString (fewer decimals allowed, no exponent,
  // no thousands separators). Fails on more decimals than D or a value out of range.
  static std::optional<Decimal> parse(std::string_view t) {
    bool neg = false;
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
      neg = t[0] == '-';
      t.remove_prefix(1);
    }
    if (t.empty()) return std::nullopt;
    std::int64_t raw = 0;
    int decimals = -1, digits = 0;
    for (char c : t) {
      if (c == '.') {
        if (decimals >= 0) return std::nullopt;
        decimals = 0;
        continue;
      }
      if (c < '0' || c > '9') return std::nullopt;
      if (decimals >= 0 && ++decimals > D) return std::nullopt;
      if (++digits > 18) return std::nullopt;
      raw = raw * 10 + (c - '0');
    }
    if (digits == 0) return std::nullopt;
    raw *= detail::pow10(D - (decimals < 0 ? 0 : decimals));
    if (neg) raw = -raw;
    if (!rawFits(raw)) return std::nullopt;
    return fromRaw(raw);
  }

  template <int I2, int D2>
  Decimal& operator+=(Decimal<I2, D2> o) {
    static_assert(D2 <= D, "convert explicitly before adding a value with more decimals");
    *this = fromRaw(raw_ + scaleUp(o.raw(), D - D2));
    return *this;
  }
  template <int I2, int D2>
  Decimal& operator-=(Decimal<I2, D2> o) {
    static_assert(D2 <= D, "convert explicitly before subtracting a value with more decimals");
    *this = fromRaw(raw_ - scaleUp(o.raw(), D - D2));
    return *this;
  }
  friend Decimal operator+(Decimal a, Decimal b) { return a += b; }
  friend Decimal operator-(Decimal a, Decimal b) { return a -= b; }
  Decimal operator-() const { return fromRaw(-raw_); }

  template <int I2, int D2>
  friend bool operator==(Decimal a, Decimal<I2, D2> b) {
    return compare(a, b) == 0;
  }
  template <int I2, int D2>
  friend std::strong_ordering operator<=>(Decimal a, Decimal<I2, D2> b) {
    int c = compare(a, b);
    return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
  }

 private:
  template <int, int>
  friend class Decimal;

  static std::int64_t scaleUp(std::int64_t raw, int by) {
    std::int64_t f = detail::pow10(by), r;
    if (__builtin_mul_overflow(raw, f, &r)) throw DecimalRangeError(rangeText(0));
    return r;
  }
  static std::int64_t rescale(std::int64_t raw, int from, int to, Rounding mode) {
    if (to >= from) return scaleUp(raw, to - from);
    std::int64_t f = detail::pow10(from - to);
    std::int64_t q = raw / f, rem = raw % f;
    if (mode == Rounding::HalfAwayFromZero && (rem < 0 ? -rem : rem) * 2 >= f) q += raw < 0 ? -1 : 1;
    return q;
  }
  template <int I2, int D2>
  static int compare(Decimal a, Decimal<I2, D2> b) {
    constexpr int d = std::max(D, D2);
    __int128 x = static_cast<__int128>(a.raw()) * detail::pow10(d - D);
    __int128 y = static_cast<__int128>(b.raw()) * detail::pow10(d - D2);
    return x < y ? -1 : x > y ? 1 : 0;
  }
  static std::string rangeText(long double v) {
    return "value " + std::to_string(static_cast<double>(v)) + " does not fit DECIMAL(" + std::to_string(I) + "," +
           std::to_string(D) + ")";
  }

  std::int64_t raw_ = 0;
};

template <class T>
struct IsDecimal : std::false_type {};
template <int I, int D>
struct IsDecimal<Decimal<I, D>> : std::true_type {};
template <class T>
struct IsStr : std::false_type {};
template <std::size_t N>
struct IsStr<Str<N>> : std::true_type {};

}  // namespace kvt
