#include "storage/shortest_hundredths.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tarvila {

namespace {

// The least value taken, and the bound below which n = 100 v has at most 15
// digits.
constexpr double kLeast = 0.01;
constexpr double kBound = 1e13;
constexpr std::size_t kDigitsRoom = 16;

// The exponent form's length for digits of a power of ten below 100 in
// size: "d.ddde+XX", or "de+XX" for one digit.
std::size_t ExponentFormLength(std::size_t significant) {
  return significant + (significant > 1 ? 1 : 0) + 4;
}

}  // namespace

char* WriteShortestHundredths(char* out, double value) {
  const double size = std::fabs(value);
  if (!(size >= kLeast && size < kBound)) return nullptr;
  // The nearest whole number, or where the product is off by a rounding the
  // one next to it, which the test below refuses.
  const auto hundredths = static_cast<std::int64_t>(size * 100 + 0.5);
  // A division of two exact doubles is rounded correctly: this is the double
  // that the decimal n / 100 reads back to.
  if (static_cast<double>(hundredths) / 100 != size) return nullptr;
  char digits[kDigitsRoom] = {};
  const auto length = static_cast<std::size_t>(
      std::to_chars(digits, digits + sizeof digits, hundredths).ptr - digits);
  std::size_t significant = length;
  while (digits[significant - 1] == '0') --significant;
  // The power of ten of the first digit, and how many digits come before
  // the point in the fixed form.
  const int exponent = static_cast<int>(length) - 3;
  const std::size_t whole = exponent >= 0 ? length - 2 : 0;
  const std::size_t fixed_length = exponent >= 0
                                       ? whole + (significant > whole ? 1 + significant - whole : 0)
                                       : 1 + static_cast<std::size_t>(-exponent) + significant;

  if (std::signbit(value)) *out++ = '-';
  // The fixed form is copied in pieces of a fixed size, a few moves each,
  // and only their digits kept: the fraction has two digits at most.
  if (fixed_length <= ExponentFormLength(significant)) {
    if (exponent >= 0) {
      std::memcpy(out, digits, kDigitsRoom);
      out += whole;
      if (significant <= whole) return out;
      *out = '.';
      std::memcpy(out + 1, digits + whole, 2);
      return out + 1 + (significant - whole);
    }
    std::memcpy(out, exponent == -2 ? "0.0" : "0.", 3);
    out += exponent == -2 ? 3 : 2;
    std::memcpy(out, digits, 2);
    return out + significant;
  }
  *out++ = digits[0];
  if (significant > 1) {
    *out++ = '.';
    out = std::copy(digits + 1, digits + significant, out);
  }
  *out++ = 'e';
  *out++ = exponent < 0 ? '-' : '+';
  const int power = std::abs(exponent);
  *out++ = static_cast<char>('0' + power / 10);
  *out++ = static_cast<char>('0' + power % 10);
  return out;
}

}  // namespace tarvila
