// Writes doubles of arbitrary bit patterns with FormatFixed and checks the
// text's shape and that it reads back close to the value.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "console/numbers.h"

namespace {

// Distinct from every character of a number's text, so it cannot hide there.
constexpr char16_t kSeparator = u'?';

[[noreturn]] void Fail(const char* what, double value, const std::string& text) {
  std::fprintf(stderr, "%s: %a gives \"%s\"\n", what, value, text.c_str());
  std::abort();
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The text with the separator as ".", so std::from_chars reads it; empty
// when a character is neither ASCII nor the separator.
std::string AsciiText(const std::u16string& text) {
  std::string ascii;
  for (const char16_t c : text) {
    if (c == kSeparator) {
      ascii += '.';
    } else if (c < 0x80 && c != u'.') {
      ascii += static_cast<char>(c);
    } else {
      return "";
    }
  }
  return ascii;
}

// "[-]digits.dd" with no leading zero unless the integer part is 0.
bool IsFixedForm(std::string_view text) {
  if (text.starts_with('-')) text.remove_prefix(1);
  const std::size_t point = text.find('.');
  if (point == std::string_view::npos || point == 0 || text.size() - point != 3) return false;
  if (point > 1 && text.front() == '0') return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i != point && !IsDigit(text[i])) return false;
  }
  return true;
}

// "[-]d[.ddd]E[-]ddd", no trailing zero among the decimals.
bool IsExponentForm(std::string_view text) {
  if (text.starts_with('-')) text.remove_prefix(1);
  const std::size_t mark = text.find('E');
  if (mark == std::string_view::npos || text.empty() || text.front() < '1' || text.front() > '9') {
    return false;
  }
  std::string_view mantissa = text.substr(0, mark);
  std::string_view exponent = text.substr(mark + 1);
  if (mantissa.size() > 1) {
    if (mantissa[1] != '.' || mantissa.size() < 3 || mantissa.back() == '0') return false;
    mantissa.remove_prefix(2);
  } else {
    mantissa = "";
  }
  if (exponent.starts_with('-')) exponent.remove_prefix(1);
  const auto all_digits = [](std::string_view s) {
    for (const char c : s) {
      if (!IsDigit(c)) return false;
    }
    return true;
  };
  return all_digits(mantissa) && !exponent.empty() && all_digits(exponent);
}

void CheckFinite(double value, const std::string& text) {
  const bool fixed = IsFixedForm(text);
  if (!fixed && !IsExponentForm(text)) Fail("malformed", value, text);
  // Every double below 10^18 has at most 18 integer digits.
  if (fixed != (std::fabs(value) < 1e18)) Fail("wrong form", value, text);
  double read_back = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), read_back);
  if (result.ec != std::errc{} && !(result.ec == std::errc::result_out_of_range && !fixed)) {
    Fail("unreadable", value, text);
  }
  if (text.starts_with('-') && !std::signbit(value)) Fail("sign of a positive value", value, text);
  // Fixed form: two decimals, rounded from 18 significant digits. Exponent
  // form: 18 significant digits. Either way, plus the rounding of the read.
  const double digits_error = std::fabs(value) * 4e-16;
  const double tolerance = fixed ? 0.005 + digits_error : digits_error;
  if (result.ec == std::errc{} && std::fabs(read_back - value) > tolerance) {
    Fail("far from the value", value, text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, data, size < sizeof bits ? size : sizeof bits);
  const double value = std::bit_cast<double>(bits);
  const std::u16string formatted = tarvila::FormatFixed(u"<%f>", value, kSeparator);
  if (formatted.size() < 2 || formatted.front() != u'<' || formatted.back() != u'>') {
    Fail("template not kept", value, "");
  }
  const std::string text = AsciiText(formatted.substr(1, formatted.size() - 2));
  if (std::isnan(value)) {
    if (text != "NAN") Fail("not a number", value, text);
  } else if (std::isinf(value)) {
    if (text != (value < 0 ? "-INF" : "INF")) Fail("infinity", value, text);
  } else {
    CheckFinite(value, text);
  }
  return 0;
}
