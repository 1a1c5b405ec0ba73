// The quick shortest text of hundredths against std::to_chars's, which it
// must equal byte for byte, and the values it leaves to std::to_chars.
#include "storage/shortest_hundredths.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace tarvila::test {
namespace {

std::string Plain(double value) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// The quick text, or "(none)" where the value is left to the plain way.
std::string Quick(double value) {
  char text[kShortestHundredthsRoom];
  char* end = WriteShortestHundredths(text, value);
  return end == nullptr ? "(none)" : std::string(text, end);
}

// Every whole number of hundredths with `hundredths` of them, and its negative.
void ExpectThePlainText(std::int64_t hundredths) {
  const double value = static_cast<double>(hundredths) / 100;
  EXPECT_EQ(Quick(value), Plain(value)) << hundredths;
  EXPECT_EQ(Quick(-value), Plain(-value)) << hundredths;
}

TEST(ShortestHundredths, WritesWhatToCharsWrites) {
  // Every value to a thousand, where the forms change length.
  for (std::int64_t n = 1; n <= 100'000; ++n) ExpectThePlainText(n);
  // Around every power of ten, where the exponent form gets shorter.
  for (std::int64_t power = 1; power < 1'000'000'000'000'000; power *= 10) {
    for (const std::int64_t near : {power - 1, power, power + 1, 12 * power, 125 * power}) {
      if (near >= 1 && near < 1'000'000'000'000'000) ExpectThePlainText(near);
    }
  }
  // Any number of digits.
  std::mt19937_64 random(2561);
  for (int i = 0; i < 200'000; ++i) {
    ExpectThePlainText(1 + static_cast<std::int64_t>(random() % 1'000'000'000'000'000));
    ExpectThePlainText(1 + static_cast<std::int64_t>(random() % 100'000'000));
  }
}

TEST(ShortestHundredths, LeavesOtherValuesToThePlainWay) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  for (const double value : {0.0, -0.0, 0.005, 1.0 / 3, 2.675000001, std::nextafter(0.01, 1.0),
                             std::nextafter(2561.5, 0.0), 1e13, 1e15, 5e-324, kInf, -kInf,
                             std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(Quick(value), "(none)") << Plain(value);
  }
}

}  // namespace
}  // namespace tarvila::test
