#include "console/numbers.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

#include "console/dialogue.h"
#include "console/errors.h"

namespace tarvila {
namespace {

// Hand-written classification: <cctype> depends on the locale and misreads bytes >= 0x80.
bool IsDecimalDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
  return IsDecimalDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Consumes one leading "+" or "-"; true when it was "-".
bool TakeSign(std::string_view& text) {
  if (text.empty() || (text.front() != '+' && text.front() != '-')) return false;
  const bool negative = text.front() == '-';
  text.remove_prefix(1);
  return negative;
}

bool TakeChar(std::string_view& text, char wanted) {
  if (text.empty() || text.front() != wanted) return false;
  text.remove_prefix(1);
  return true;
}

std::string_view TakeDecimalDigits(std::string_view& text) {
  const auto count = static_cast<std::size_t>(
      std::find_if_not(text.begin(), text.end(), IsDecimalDigit) - text.begin());
  const std::string_view digits = text.substr(0, count);
  text.remove_prefix(count);
  return digits;
}

// ---------------------------------------------------------------------------
// Integers

// The digits after a hexadecimal prefix; empty when the text has no such prefix.
std::optional<std::string_view> HexDigitsAfterPrefix(std::string_view text) {
  if (text.starts_with("0x") || text.starts_with("0X")) return text.substr(2);
  if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X')) {
    return text.substr(1);
  }
  return std::nullopt;
}

// The value of a non-empty run of digits in the given base. A value beyond 64 bits is
// reported as missing: it is far outside every range the callers accept.
std::optional<std::uint64_t> ReadMagnitude(std::string_view digits, int base) {
  const auto is_digit = base == 16 ? IsHexDigit : IsDecimalDigit;
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), is_digit)) {
    return std::nullopt;
  }
  std::uint64_t magnitude = 0;
  const auto result =
      std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  if (result.ec != std::errc{}) return std::nullopt;
  return magnitude;
}

// Hexadecimal answers give a bit pattern: the sign negates it modulo 2^32.
std::optional<std::int32_t> HexadecimalValue(std::string_view digits, bool negative) {
  const auto bits = ReadMagnitude(digits, 16);
  if (!bits || *bits > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  std::uint32_t word = static_cast<std::uint32_t>(*bits);
  if (negative) word = 0u - word;
  return static_cast<std::int32_t>(word);
}

std::optional<std::int32_t> DecimalValue(std::string_view digits, bool negative) {
  // The negative range reaches one further than the positive one.
  const std::uint64_t limit = (std::uint64_t{1} << 31) - (negative ? 0 : 1);
  const auto magnitude = ReadMagnitude(digits, 10);
  if (!magnitude || *magnitude > limit) return std::nullopt;
  const auto value = static_cast<std::int64_t>(*magnitude);
  return static_cast<std::int32_t>(negative ? -value : value);
}

// ---------------------------------------------------------------------------
// Reals

// A token that fits the real grammar, cut into its parts.
struct RealToken {
  bool negative = false;
  std::string_view integer_digits;
  std::string_view fraction_digits;
  bool negative_exponent = false;
  std::string_view exponent_digits;
};

std::optional<RealToken> SplitRealToken(std::string_view text) {
  RealToken parts;
  parts.negative = TakeSign(text);
  if (text.empty()) return std::nullopt;  // nothing at all, or a sign alone
  parts.integer_digits = TakeDecimalDigits(text);
  if (TakeChar(text, '.')) parts.fraction_digits = TakeDecimalDigits(text);
  if (TakeChar(text, 'E') || TakeChar(text, 'e')) {
    parts.negative_exponent = TakeSign(text);
    parts.exponent_digits = TakeDecimalDigits(text);
    if (parts.exponent_digits.empty()) return std::nullopt;
  }
  if (!text.empty()) return std::nullopt;
  return parts;
}

// From this power of ten on the value is infinite, at its negation it is zero, whatever
// the digits. The check comes before any rounding so that even a zero mantissa obeys it.
constexpr std::int64_t kInfiniteScale = 5120;
// Exponents are clamped here: anything farther out is decided by kInfiniteScale alone,
// and the clamp keeps arbitrarily long exponent digits from overflowing.
constexpr std::int64_t kExponentClamp = 1'000'000;

std::int64_t ClampedExponent(const RealToken& parts) {
  const std::string_view digits = parts.exponent_digits;
  if (digits.empty()) return 0;
  std::int64_t exponent = 0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
  if (result.ec != std::errc{} || exponent > kExponentClamp) exponent = kExponentClamp;
  return parts.negative_exponent ? -exponent : exponent;
}

// The mantissa's digits as one whole number, without leading zeros ("" for zero).
std::string SignificantDigits(const RealToken& parts) {
  std::string digits(parts.integer_digits);
  digits.append(parts.fraction_digits);
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  return digits;
}

RealParse Accepted(bool negative, double magnitude) {
  return {RealParse::Outcome::kAccepted, negative ? -magnitude : magnitude};
}

// The double nearest to digits * 10^scale, or an overflow.
RealParse NearestDouble(bool negative, const std::string& digits, std::int64_t scale) {
  const std::string text = digits + 'e' + std::to_string(scale);
  double magnitude = 0.0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (result.ec == std::errc::result_out_of_range) {
    // Overflow and underflow look alike here; a value of at least 1 can only have overflowed.
    const auto integer_digit_count = static_cast<std::int64_t>(digits.size()) + scale;
    if (integer_digit_count > 0) return {RealParse::Outcome::kOverflow, 0.0};
    magnitude = 0.0;
  }
  return Accepted(negative, magnitude);
}

// ---------------------------------------------------------------------------
// Formatting

// Values are first rounded to this many significant digits; only those digits take part in
// the rounding to two decimals, so the text never depends on a double's binary tail.
constexpr int kSignificantDigits = 18;
// From 10^18 on the fixed form would need more than 18 integer digits.
constexpr int kFirstExponentFormPower = 18;

// A magnitude rounded to kSignificantDigits digits: d0.d1d2... times 10^exponent.
struct RoundedDecimal {
  std::string digits;
  int exponent = 0;
};

RoundedDecimal RoundToSignificantDigits(double magnitude) {
  // "d.<17 digits>e+ddd" never takes more than 24 characters.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                    std::chars_format::scientific, kSignificantDigits - 1);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const std::size_t exponent_mark = text.find('e');
  RoundedDecimal rounded;
  rounded.digits.assign(1, text.front());
  rounded.digits.append(text.substr(2, exponent_mark - 2));
  std::string_view exponent_text = text.substr(exponent_mark + 1);
  const bool negative_exponent = TakeSign(exponent_text);  // from_chars rejects "+"
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(),
                  rounded.exponent);
  if (negative_exponent) rounded.exponent = -rounded.exponent;
  return rounded;
}

// Adds one to a string of decimal digits, growing it when the carry runs off the front.
void IncrementDecimal(std::string& digits) {
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return;
    }
    *it = '0';
  }
  digits.insert(digits.begin(), '1');
}

// The magnitude in hundredths, rounded half away from zero; "" or zeros stand for 0.
std::string RoundedHundredths(const RoundedDecimal& rounded) {
  // Digits whose place value is 10^-2 or more; the next one decides the rounding.
  const int kept = rounded.exponent + 3;
  if (kept < 0) return "";
  if (kept >= kSignificantDigits) {
    return rounded.digits + std::string(static_cast<std::size_t>(kept - kSignificantDigits), '0');
  }
  const auto kept_size = static_cast<std::size_t>(kept);
  std::string hundredths = rounded.digits.substr(0, kept_size);
  if (rounded.digits[kept_size] >= '5') IncrementDecimal(hundredths);
  return hundredths;
}

void AppendAscii(std::u16string& out, std::string_view ascii) {
  out.append(ascii.begin(), ascii.end());
}

// `hundredths` are the decimal digits of the rounded magnitude in hundredths.
std::u16string FixedText(std::string hundredths, bool negative, char16_t separator) {
  hundredths.erase(0, std::min(hundredths.find_first_not_of('0'), hundredths.size()));
  std::u16string text;
  // A value that rounds to zero carries no sign, whatever it was before.
  if (negative && !hundredths.empty()) text += u'-';
  if (hundredths.size() < 3) hundredths.insert(0, 3 - hundredths.size(), '0');
  const std::string_view digits = hundredths;
  AppendAscii(text, digits.substr(0, digits.size() - 2));
  text += separator;
  AppendAscii(text, digits.substr(digits.size() - 2));
  return text;
}

// The magnitude in hundredths, rounded as RoundedHundredths rounds it, but
// straight from the double's bits: the magnitude is m / 2^k, so 100 times it
// splits exactly into a whole part and a remainder. Rounding to 18 digits
// first moves the value by at most 0.5 * 10^-17 of itself, which in units of
// 2^-k is at most m * 5e-16 < 4.6; only a remainder that close to a half can
// round differently in the two ways. Empty for those, and where the
// arithmetic would not fit 64 bits; the caller then takes the long way.
// The anonymous namespace settles the linkage; "inline" is kept as the hint
// g++ heeds: without it both callers call this out of line, which costs a
// long listing 2% more instructions.
inline std::optional<std::uint64_t> QuickHundredths(double magnitude) {
  constexpr double kLargestQuick = 1e15;  // 100 * 2^53 / 2^k must fit: k >= 1
  constexpr std::uint64_t kUndecidedDistance = 8;
  if (!(magnitude < kLargestQuick)) return std::nullopt;
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const auto biased_exponent = static_cast<int>(bits >> 52);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  const std::uint64_t m = biased_exponent == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
  const int k = 1075 - std::max(biased_exponent, 1);
  if (m == 0) return 0;
  if (k < 1 || k > 63) return std::nullopt;
  const std::uint64_t scaled = m * 100;
  const std::uint64_t whole = scaled >> k;
  const std::uint64_t remainder = scaled & ((std::uint64_t{1} << k) - 1);
  const std::uint64_t half = std::uint64_t{1} << (k - 1);
  const std::uint64_t distance = remainder > half ? remainder - half : half - remainder;
  if (distance <= kUndecidedDistance) return std::nullopt;
  return remainder > half ? whole + 1 : whole;
}

std::u16string ExponentText(const RoundedDecimal& rounded, bool negative, char16_t separator) {
  std::u16string text;
  if (negative) text += u'-';
  text += static_cast<char16_t>(rounded.digits.front());
  const std::string_view further = std::string_view(rounded.digits).substr(1);
  const std::size_t last_nonzero = further.find_last_not_of('0');
  if (last_nonzero != std::string_view::npos) {
    text += separator;
    AppendAscii(text, further.substr(0, last_nonzero + 1));
  }
  text += u'E';
  AppendAscii(text, std::to_string(rounded.exponent));
  return text;
}

}  // namespace

std::u16string FixedNumberText(double value, char16_t separator) {
  if (std::isnan(value)) return u"NAN";
  if (std::isinf(value)) return value < 0 ? u"-INF" : u"INF";
  const bool negative = std::signbit(value);
  if (const std::optional<std::uint64_t> hundredths = QuickHundredths(std::fabs(value))) {
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), *hundredths).ptr;
    return FixedText(std::string(digits, end), negative, separator);
  }
  const RoundedDecimal rounded = RoundToSignificantDigits(std::fabs(value));
  if (rounded.exponent >= kFirstExponentFormPower) {
    return ExponentText(rounded, negative, separator);
  }
  return FixedText(RoundedHundredths(rounded), negative, separator);
}

// The digits of FixedText straight from the hundredths: the whole part has
// no leading zeros but its one "0", and the sign goes where FixedText puts it.
char* WriteQuickFixedNumber(char* out, double value, std::string_view separator) {
  const std::optional<std::uint64_t> hundredths = QuickHundredths(std::fabs(value));
  if (!hundredths) return nullptr;
  if (std::signbit(value) && *hundredths != 0) *out++ = '-';
  out = std::to_chars(out, out + kQuickFixedNumberRoom, *hundredths / 100).ptr;
  out = std::copy(separator.begin(), separator.end(), out);
  const auto cents = static_cast<char>(*hundredths % 100);
  *out++ = static_cast<char>('0' + cents / 10);
  *out++ = static_cast<char>('0' + cents % 10);
  return out;
}

std::optional<std::int32_t> ParseIntegerToken(std::string_view token) {
  const bool negative = TakeSign(token);
  if (const auto hex_digits = HexDigitsAfterPrefix(token)) {
    return HexadecimalValue(*hex_digits, negative);
  }
  return DecimalValue(token, negative);
}

RealParse ParseRealToken(std::string_view token) {
  const auto parts = SplitRealToken(token);
  if (!parts) return {RealParse::Outcome::kRejected, 0.0};
  const std::int64_t scale =
      ClampedExponent(*parts) - static_cast<std::int64_t>(parts->fraction_digits.size());
  if (scale >= kInfiniteScale) {
    return Accepted(parts->negative, std::numeric_limits<double>::infinity());
  }
  const std::string digits = SignificantDigits(*parts);
  if (scale <= -kInfiniteScale || digits.empty()) return Accepted(parts->negative, 0.0);
  return NearestDouble(parts->negative, digits, scale);
}

std::u16string FormatFixed(std::u16string_view message_template, double value,
                           char16_t decimal_separator) {
  const std::size_t at = message_template.find(kFixedPlaceholder);
  if (at == std::u16string_view::npos) return std::u16string(message_template);
  std::u16string result(message_template.substr(0, at));
  result += FixedNumberText(value, decimal_separator);
  result += message_template.substr(at + kFixedPlaceholder.size());
  return result;
}

std::int32_t ReadIntegerLine(Dialogue& dialogue) {
  return dialogue.ReadTokenLine<std::int32_t>(kIntegerTokenLimit, ParseIntegerToken);
}

std::optional<std::int32_t> ReadIntegerAnswer(Dialogue& dialogue) {
  try {
    return ReadIntegerLine(dialogue);
  } catch (const EInOutError& error) {
    if (error.Code() != inout_code::kInvalidNumericInput) throw;
    return std::nullopt;
  }
}

namespace {

// The value of a real answer; empty for a token that is not a number. A value
// too large for a double raises at once, before the rest of the line is
// skipped, so that it is left for the next read.
std::optional<double> RealAnswerValue(std::string_view token) {
  const RealParse parsed = ParseRealToken(token);
  switch (parsed.outcome) {
    case RealParse::Outcome::kAccepted:
      return parsed.value;
    case RealParse::Outcome::kRejected:
      return std::nullopt;
    case RealParse::Outcome::kOverflow:
      throw EOverflow();
  }
  return std::nullopt;
}

}  // namespace

double ReadRealLine(Dialogue& dialogue) {
  return dialogue.ReadTokenLine<double>(kRealTokenLimit, RealAnswerValue);
}

}  // namespace tarvila
