// Feeds arbitrary bytes, as one answer token, to the integer and the real
// grammar. Beyond "no crash": an accepted integer written back in the base it
// was typed in gives the token's own digits, and an accepted real is the
// double that std::from_chars makes of the token in its plain form.
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "console/numbers.h"

namespace {

using tarvila::ParseIntegerToken;
using tarvila::ParseRealToken;
using tarvila::RealParse;

[[noreturn]] void Fail(const char* what, std::string_view token) {
  std::fprintf(stderr, "%s: \"%.*s\"\n", what, static_cast<int>(token.size()), token.data());
  std::abort();
}

bool IsDigit(char c, int base) {
  if (c >= '0' && c <= '9') return true;
  return base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

std::string_view StripLeadingZeros(std::string_view digits) {
  while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
  return digits;
}

std::string LowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// The value written back as the digits of the base it was typed in: a
// hexadecimal answer is a bit pattern, so the sign is undone modulo 2^32.
std::string WrittenBack(std::int32_t value, bool negative, int base) {
  std::uint64_t magnitude = 0;
  if (base == 16) {
    const auto bits = static_cast<std::uint32_t>(value);
    magnitude = negative ? std::uint32_t{0u - bits} : bits;
  } else {
    magnitude = static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(value)));
  }
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, magnitude, base).ptr;
  return std::string(buffer, end);
}

void CheckInteger(std::string_view token) {
  const auto parsed = ParseIntegerToken(token);
  if (!parsed) return;
  std::string_view rest = token;
  const bool negative = !rest.empty() && rest.front() == '-';
  if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) rest.remove_prefix(1);
  int base = 10;
  for (const std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
    if (rest.starts_with(prefix)) {
      rest.remove_prefix(prefix.size());
      base = 16;
      break;
    }
  }
  if (rest.empty()) Fail("accepted without digits", token);
  for (const char c : rest) {
    if (!IsDigit(c, base)) Fail("accepted a stray character", token);
  }
  std::string digits = LowerCase(StripLeadingZeros(rest));
  if (digits.empty()) digits = "0";
  if (WrittenBack(*parsed, negative, base) != digits) Fail("integer value differs", token);
  if (base == 10 && negative != (*parsed < 0) && *parsed != 0) Fail("integer sign differs", token);
}

// A token of the real grammar, in the plain form std::from_chars reads: no
// "+" signs, and "0" for a mantissa without digits.
struct PlainReal {
  std::string text;
  bool zero_mantissa = true;
  std::int64_t scale = 0;  // the power of ten of the mantissa's last digit
  std::int64_t significant_digits = 0;
};

bool TakeDigits(std::string_view& rest, std::string& out, std::size_t& count) {
  count = 0;
  while (!rest.empty() && IsDigit(rest.front(), 10)) {
    out += rest.front();
    rest.remove_prefix(1);
    ++count;
  }
  return count > 0;
}

std::optional<PlainReal> PlainForm(std::string_view token) {
  PlainReal plain;
  std::string_view rest = token;
  if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) {
    if (rest.front() == '-') plain.text += '-';
    rest.remove_prefix(1);
  }
  if (rest.empty()) return std::nullopt;
  std::string mantissa;
  std::size_t integer_count = 0, fraction_count = 0;
  TakeDigits(rest, mantissa, integer_count);
  if (!rest.empty() && rest.front() == '.') {
    rest.remove_prefix(1);
    mantissa += '.';
    TakeDigits(rest, mantissa, fraction_count);
  }
  if (integer_count + fraction_count == 0) mantissa = "0";
  const std::size_t first_significant = mantissa.find_first_not_of("0.");
  plain.zero_mantissa = first_significant == std::string::npos;
  if (!plain.zero_mantissa) {
    const std::string_view significant = std::string_view(mantissa).substr(first_significant);
    plain.significant_digits = static_cast<std::int64_t>(
        significant.size() - (significant.find('.') == std::string_view::npos ? 0 : 1));
  }
  plain.text += mantissa;
  std::int64_t exponent = 0;
  if (!rest.empty() && (rest.front() == 'e' || rest.front() == 'E')) {
    rest.remove_prefix(1);
    plain.text += 'e';
    bool negative_exponent = false;
    if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) {
      negative_exponent = rest.front() == '-';
      if (negative_exponent) plain.text += '-';
      rest.remove_prefix(1);
    }
    std::string exponent_digits;
    std::size_t count = 0;
    if (!TakeDigits(rest, exponent_digits, count)) return std::nullopt;
    plain.text += exponent_digits;
    const std::string_view significant = StripLeadingZeros(exponent_digits);
    // Far beyond the range where the value is decided by its scale alone.
    exponent = significant.size() > 9 ? 1'000'000'000 : std::atoll(exponent_digits.c_str());
    if (negative_exponent) exponent = -exponent;
  }
  if (!rest.empty()) return std::nullopt;
  plain.scale = exponent - static_cast<std::int64_t>(fraction_count);
  return plain;
}

bool SameDouble(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

void CheckReal(std::string_view token) {
  const RealParse parsed = ParseRealToken(token);
  const auto plain = PlainForm(token);
  if (!plain) {
    if (parsed.outcome != RealParse::Outcome::kRejected) Fail("accepted a broken real", token);
    return;
  }
  if (parsed.outcome == RealParse::Outcome::kRejected) Fail("rejected a real", token);
  const bool negative = plain->text.front() == '-';
  const double infinity = std::numeric_limits<double>::infinity();
  // Values of this scale or beyond are infinite or zero whatever the digits.
  constexpr std::int64_t kInfiniteScale = 5120;
  if (plain->scale >= kInfiniteScale) {
    if (parsed.outcome != RealParse::Outcome::kAccepted ||
        !SameDouble(parsed.value, negative ? -infinity : infinity)) {
      Fail("real beyond the scale is not infinite", token);
    }
    return;
  }
  double expected = 0;
  const char* begin = plain->text.data();
  const auto result = std::from_chars(begin, begin + plain->text.size(), expected);
  if (result.ptr != begin + plain->text.size()) Fail("plain form not read whole", token);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large overflows, too small is zero: the digits before the point decide.
    if (plain->significant_digits + plain->scale <= 0) {
      expected = negative ? -0.0 : 0.0;
    } else {
      if (parsed.outcome != RealParse::Outcome::kOverflow) Fail("huge real not overflowed", token);
      return;
    }
  }
  if (parsed.outcome != RealParse::Outcome::kAccepted) Fail("real not accepted", token);
  if (!SameDouble(parsed.value, expected)) Fail("real value differs", token);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view token(reinterpret_cast<const char*>(data), size);
  CheckInteger(token);
  CheckReal(token);
  return 0;
}
