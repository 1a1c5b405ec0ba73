#include "console/numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace tarvila::test {
namespace {

using Outcome = RealParse::Outcome;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kLargest = std::numeric_limits<double>::max();
constexpr double kSmallestSubnormal = std::numeric_limits<double>::denorm_min();

// Bit patterns tell -0.0 from 0.0 and catch off-by-one-ulp results.
std::uint64_t Bits(double value) {
  return std::bit_cast<std::uint64_t>(value);
}

// ---------------------------------------------------------------------------
// ParseIntegerToken

struct IntegerCase {
  std::string_view token;
  std::int32_t expected;
};

TEST(ParseIntegerToken, AcceptsDecimalNumbersWithinThirtyTwoBits) {
  const std::vector<IntegerCase> cases = {
      {"42", 42},
      {"+42", 42},
      {"0042", 42},
      {"-0", 0},
      {"-17", -17},
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()},
      // Leading zeros fill the whole token without counting towards the range.
      {"00000000000000000000000000000042", 42},
      {"-0000000000000000000002147483648", std::numeric_limits<std::int32_t>::min()},
  };
  for (const auto& [token, expected] : cases) {
    SCOPED_TRACE(token);
    EXPECT_EQ(ParseIntegerToken(token), std::optional<std::int32_t>(expected));
  }
}

TEST(ParseIntegerToken, ReadsHexadecimalAsThirtyTwoBitPattern) {
  const std::vector<IntegerCase> cases = {
      {"$1F", 31},
      {"x1F", 31},
      {"X1f", 31},
      {"0x1f", 31},
      {"0X7fffffff", 2147483647},
      {"+$10", 16},
      {"-$10", -16},
      {"$0", 0},
      {"0x0", 0},
      {"$FFFFFFFF", -1},
      {"$80000000", std::numeric_limits<std::int32_t>::min()},
      // The sign negates modulo 2^32.
      {"-$80000000", std::numeric_limits<std::int32_t>::min()},
      {"-$FFFFFFFF", 1},
      {"-x7FFFFFFF", -2147483647},
      // Leading zeros do not count towards the eight-digit limit.
      {"$000000001", 1},
      {"0x0000000000000000000000FFFFFFFF", -1},
  };
  for (const auto& [token, expected] : cases) {
    SCOPED_TRACE(token);
    EXPECT_EQ(ParseIntegerToken(token), std::optional<std::int32_t>(expected));
  }
}

// Rejected tokens, grouped by the reason they are wrong.
struct RejectionGroup {
  std::string_view reason;
  std::vector<std::string_view> tokens;
};

TEST(ParseIntegerToken, RejectsTokensOutsideGrammarOrRange) {
  const std::vector<RejectionGroup> groups = {
      {"not a number", {"", "-", "+", "+-1", "--1", "-+1", "1-", "1.5", "1,5", "12abc", "1e3"}},
      {"beyond 32 bits",
       {"2147483648", "-2147483649", "4294967296", "18446744073709551616",
        "99999999999999999999999999999999"}},
      {"broken hexadecimal",
       {"$", "x", "X", "0x", "-$", "$1G", "0xg", "$$1", "0x$1", "x0x1", "$-1", "0x-1", "0x+1",
        "00x1", "1x", "h10", "10h"}},
      {"more than FFFFFFFF", {"$100000000", "0xFFFFFFFFF", "-$100000000", "$10000000000000000000"}},
      {"bytes from 0x80", {"\xD9\xA1", "\xEF\xBC\x91", "1\x80", "\xFF", "$1\xC2"}},
  };
  for (const auto& [reason, tokens] : groups) {
    for (const std::string_view token : tokens) {
      SCOPED_TRACE(testing::Message() << reason << ": " << token);
      EXPECT_EQ(ParseIntegerToken(token), std::nullopt);
    }
  }
}

// ---------------------------------------------------------------------------
// ParseRealToken

struct RealCase {
  std::string_view token;
  double expected;
};

void ExpectAcceptedExactly(const std::vector<RealCase>& cases) {
  for (const auto& [token, expected] : cases) {
    SCOPED_TRACE(token);
    const RealParse parsed = ParseRealToken(token);
    ASSERT_EQ(parsed.outcome, Outcome::kAccepted);
    EXPECT_EQ(Bits(parsed.value), Bits(expected)) << parsed.value << " vs " << expected;
  }
}

TEST(ParseRealToken, AcceptsEveryShapeOfTheGrammar) {
  ExpectAcceptedExactly({
      {"1.5", 1.5},
      {"-.5", -0.5},
      {"+7", 7.0},
      {"12.", 12.0},
      {"1E-2", 0.01},
      {"1e+2", 100.0},
      {"2.5e-1", 0.25},
      {"-0", -0.0},
      {"+0.000", 0.0},
      // Without mantissa digits the value is zero, keeping the sign.
      {".", 0.0},
      {"-.", -0.0},
      {".e1", 0.0},
      {"e5", 0.0},
      {"-e3", -0.0},
  });
}

TEST(ParseRealToken, RejectsTokensOutsideGrammar) {
  const std::vector<RejectionGroup> groups = {
      {"sign without number", {"", "+", "-", "--1", "+-1"}},
      {"misplaced point", {"1,5", "1.2.3", ".."}},
      {"exponent without digits", {"1e", "1e+", "-1E-", "e", "-e", ".e"}},
      {"broken exponent", {"1e5e5", "1e1.5", "1e--1", "1E+-1"}},
      {"foreign notation", {"1x", "1d5", "0x10", "0x1p3", "inf", "nan", "1.5f"}},
      {"bytes from 0x80", {"\xD9\xA1", "\xC2\xB2", "1\x80", "1e\xFF"}},
  };
  for (const auto& [reason, tokens] : groups) {
    for (const std::string_view token : tokens) {
      SCOPED_TRACE(testing::Message() << reason << ": " << token);
      EXPECT_EQ(ParseRealToken(token).outcome, Outcome::kRejected);
    }
  }
}

TEST(ParseRealToken, RoundsToNearestDoubleFromAllDigits) {
  ExpectAcceptedExactly({
      // 2^53 + 1 is a tie that goes to even; any later nonzero digit breaks the tie upwards,
      // which a parser keeping only 17 to 19 digits gets wrong.
      {"9007199254740993", 9007199254740992.0},
      {"9007199254740993.0000000000000000000000000000000000000000000001", 9007199254740994.0},
      {"1234567890123456789012345678901234567890123456789012345678901234",
       1234567890123456789012345678901234567890123456789012345678901234.0},
      {"0.1000000000000000055511151231257827021181583404541015625", 0.1},
      // Leading zeros neither change the value nor the overflow check.
      {"0000000000000000000000000000000000000001e308", 1e308},
      {"-000000000000000000000000000000000000000000000000000000000000.25", -0.25},
      {"1e000000000000000000000000000000000000000000000005", 1e5},
      {"123456789e-10", 0.0123456789},
  });
}

TEST(ParseRealToken, LargestDoubleIsAcceptedUpToTheHalfwayPointTowardsInfinity) {
  // Values round to the largest double until they reach halfway to 2^1024.
  ExpectAcceptedExactly({
      {"1.7976931348623157e308", kLargest},
      {"1.7976931348623158e308", kLargest},
      {"-1.797693134862315807937289714053034150799e308", -kLargest},
  });
  const std::vector<std::string_view> overflowing = {
      "1.797693134862315807937289714053034150800e308",
      "1.7976931348623159e308",
      "1.8e308",
      "-1e309",
      "1e400",
      // The digits times 10^5119 stay below the infinity rule yet far beyond any double.
      "1e5119",
      "10e5119",
      "1.0000e5123",
  };
  for (const std::string_view token : overflowing) {
    SCOPED_TRACE(token);
    EXPECT_EQ(ParseRealToken(token).outcome, Outcome::kOverflow);
  }
}

TEST(ParseRealToken, TinyValuesUnderflowQuietly) {
  ExpectAcceptedExactly({
      {"4.9e-324", kSmallestSubnormal},
      {"-4.9e-324", -kSmallestSubnormal},
      // Half the smallest subnormal lies between these two.
      {"2.4703282292062328e-324", kSmallestSubnormal},
      {"2.4703282292062327e-324", 0.0},
      {"2.2250738585072014e-308", std::numeric_limits<double>::min()},
      {"1e-400", 0.0},
      {"-1e-400", -0.0},
      {"1e-5119", 0.0},
  });
}

TEST(ParseRealToken, ScaleBeyondFiveThousandOneHundredTwentyIgnoresTheDigits) {
  // The scale is the exponent minus the digits after the point.
  ExpectAcceptedExactly({
      {"1e5120", kInfinity},
      {"-1e5120", -kInfinity},
      {"0e5120", kInfinity},
      {"e5120", kInfinity},
      {"-.e5120", -kInfinity},
      {"0.00001e5125", kInfinity},
      {"1e99999999999999999999999", kInfinity},
      {"1e-5120", 0.0},
      {"-1e-5120", -0.0},
      {"1000e-5120", 0.0},
      {"1e-99999999999999999999", 0.0},
      {"-9e-99999999999999999999999999999999999999999999999999999999999", -0.0},
  });
}

// glibc's strtod is correctly rounded, so it serves as an independent reference for tokens
// with a mantissa digit and a modest exponent (it reports overflow as HUGE_VAL with ERANGE).
TEST(ParseRealToken, AgreesWithStrtodOnRandomTokens) {
  std::mt19937_64 random(20240611);
  const auto below = [&random](std::uint64_t bound) { return random() % bound; };
  const auto digits = [&](std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += static_cast<char>('0' + below(10));
    return text;
  };
  for (int round = 0; round < 20000; ++round) {
    std::string token = below(3) == 0 ? "-" : "";
    token += digits(1 + below(25));
    // Appended piece by piece: g++ 12 at -O3 takes `"." + std::string&&` for an
    // overlapping copy and warns (-Wrestrict, GCC bug 105329).
    if (below(2) == 0) token.append(".").append(digits(below(25)));
    if (below(4) != 0) token.append("e").append(std::to_string(static_cast<int>(below(700)) - 360));
    SCOPED_TRACE(token);
    errno = 0;
    const double reference = std::strtod(token.c_str(), nullptr);
    const RealParse parsed = ParseRealToken(token);
    if (errno == ERANGE && std::isinf(reference)) {
      EXPECT_EQ(parsed.outcome, Outcome::kOverflow);
    } else {
      ASSERT_EQ(parsed.outcome, Outcome::kAccepted);
      EXPECT_EQ(Bits(parsed.value), Bits(reference));
    }
  }
}

// ---------------------------------------------------------------------------
// FormatFixed

struct FormatCase {
  double value;
  std::u16string_view expected;
};

void ExpectNumberTexts(const std::vector<FormatCase>& cases, char16_t separator = u',') {
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE(testing::Message() << std::hexfloat << value);
    EXPECT_EQ(FormatFixed(u"%f", value, separator), expected);
  }
}

TEST(FormatFixed, FixedFormRoundsHalvesAwayFromZero) {
  ExpectNumberTexts({
      {0.0, u"0,00"},
      {12.5, u"12,50"},
      {-12.5, u"-12,50"},
      {7.0, u"7,00"},
      {0.125, u"0,13"},
      {1.0 / 3, u"0,33"},
      {-0.005, u"-0,01"},
      // These doubles lie just below the written decimal, and their 18 digits show it.
      {2.675, u"2,67"},
      {0.995, u"0,99"},
      {9.995, u"9,99"},
      // This one lies just above.
      {99.995, u"100,00"},
      // Carries run through every integer digit.
      {0.999, u"1,00"},
      {-9.999, u"-10,00"},
      {99999.999, u"100000,00"},
  });
}

TEST(FormatFixed, ValuesRoundingToZeroLoseTheirSign) {
  ExpectNumberTexts({
      {-0.0, u"0,00"},
      {-0.004, u"0,00"},
      {0.0049, u"0,00"},
      {kSmallestSubnormal, u"0,00"},
      {-kSmallestSubnormal, u"0,00"},
      {-1e-300, u"0,00"},
  });
}

TEST(FormatFixed, EighteenSignificantDigitsDecideTheRounding) {
  ExpectNumberTexts({
      // Exactly 1000000.74499999996...; at 18 digits it reads 1000000.74500000000.
      {1000000.745, u"1000000,75"},
      {1000000000003.995, u"1000000000004,00"},
      // 1000000000000000.125 is a tie at the 18th digit, rounded to even; .375 rounds up.
      {1000000000000000.125, u"1000000000000000,12"},
      {1000000000000000.375, u"1000000000000000,38"},
      // The largest fixed values need all 18 integer digits.
      {123456789012345678.0, u"123456789012345680,00"},
      {999999999999999872.0, u"999999999999999872,00"},
      {-999999999999999872.0, u"-999999999999999872,00"},
  });
}

TEST(FormatFixed, ExponentFormFromTenToTheEighteenth) {
  ExpectNumberTexts({
      {1e18, u"1E18"},
      // The double nearest to this literal is 10^18.
      {999999999999999999.0, u"1E18"},
      {2.5e20, u"2,5E20"},
      {-2.5e20, u"-2,5E20"},
      {1e300, u"1,00000000000000005E300"},
      {kLargest, u"1,79769313486231571E308"},
      {-kLargest, u"-1,79769313486231571E308"},
  });
}

TEST(FormatFixed, NonFiniteValuesHaveWords) {
  ExpectNumberTexts({
      {std::numeric_limits<double>::quiet_NaN(), u"NAN"},
      {-std::numeric_limits<double>::quiet_NaN(), u"NAN"},
      {kInfinity, u"INF"},
      {-kInfinity, u"-INF"},
  });
}

TEST(FormatFixed, UsesTheGivenSeparator) {
  ExpectNumberTexts({{12.5, u"12.50"}, {2.5e20, u"2.5E20"}}, u'.');
  ExpectNumberTexts({{12.5, u"12?50"}, {-0.005, u"-0?01"}, {2.5e20, u"2?5E20"}}, u'?');
}

// The fixed form the plain way, as the rule reads: printf's exact 18
// significant digits, then the rounding of those digits to hundredths.
std::u16string PlainFixedText(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.17e", std::fabs(value));
  const std::string digits = buffer[0] + std::string(buffer + 2, 17);
  const int exponent = std::atoi(std::strchr(buffer, 'e') + 1);
  // Every digit from the first one down to the thousandths.
  std::string places = exponent >= 0 ? digits : std::string(-exponent - 1, '0') + digits;
  const std::size_t integer_digits = exponent >= 0 ? exponent + 1 : 0;
  places.resize(std::max(places.size(), integer_digits + 3), '0');
  std::string hundredths = places.substr(0, integer_digits + 2);
  if (places[integer_digits + 2] >= '5') {
    auto it = hundredths.rbegin();
    for (; it != hundredths.rend() && *it == '9'; ++it) *it = '0';
    if (it == hundredths.rend())
      hundredths.insert(hundredths.begin(), '1');
    else
      ++*it;
  }
  hundredths.erase(0, std::min(hundredths.find_first_not_of('0'), hundredths.size()));
  if (hundredths.size() < 3) hundredths.insert(0, 3 - hundredths.size(), '0');
  const bool negative =
      std::signbit(value) && hundredths.find_first_not_of('0') != std::string::npos;
  // Appended piece by piece for g++ 12's -Wrestrict false positive (see above).
  std::string text = negative ? "-" : "";
  text.append(hundredths, 0, hundredths.size() - 2)
      .append(".")
      .append(hundredths.substr(hundredths.size() - 2));
  return std::u16string(text.begin(), text.end());
}

// Random values of every size the fixed form takes, and the doubles nearest
// to the half hundredths, where the two roundings could part.
TEST(FormatFixed, AgreesWithThePlainRuleOnRandomAndHalfwayValues) {
  std::mt19937_64 random(20261215);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> power(-8, 17);
  std::uniform_int_distribution<std::int64_t> cents(0, 99'999'999'999'999);
  std::vector<double> values;
  for (int i = 0; i < 100'000; ++i) {
    values.push_back(mantissa(random) * std::pow(10.0, power(random)));
    double halfway = (static_cast<double>(cents(random) >> (random() % 48)) + 0.5) / 100;
    for (int step = 0; step < 3; ++step) halfway = std::nextafter(halfway, 0.0);
    for (int step = 0; step < 6; ++step) {
      values.push_back(halfway);
      halfway = std::nextafter(halfway, kInfinity);
    }
  }
  for (const double value : values) {
    for (const double signed_value : {value, -value}) {
      ASSERT_EQ(FormatFixed(u"%f", signed_value, u'.'), PlainFixedText(signed_value))
          << std::hexfloat << signed_value;
    }
  }
}

// FixedNumberText's characters in bytes: ASCII, and the separator's own bytes.
std::string AsciiWithSeparator(std::u16string_view text, char16_t separator,
                               std::string_view separator_bytes) {
  std::string bytes;
  for (const char16_t c : text) {
    if (c == separator) {
      bytes += separator_bytes;
    } else {
      bytes += static_cast<char>(c);
    }
  }
  return bytes;
}

// The quick bytes must be FixedNumberText's wherever they are written: over
// random bit patterns, values near half hundredths, and the edges of the
// quick way. Where it declines, the caller writes FixedNumberText itself.
TEST(WriteQuickFixedNumber, WritesWhatFixedNumberTextWrites) {
  constexpr char16_t kSeparator = u'\u066B';  // two bytes in UTF-8
  const std::string separator_bytes = "\xD9\xAB";
  std::mt19937_64 random(7);
  std::vector<double> values = {0.0, 0.004, 0.005, 0.995, 1e-300, 1.5e-8, 9.99e12, 1e13, 1e15};
  for (const double edge : {999999999999999.0, 2.5e20, kLargest, kSmallestSubnormal, kInfinity,
                            std::numeric_limits<double>::quiet_NaN()}) {
    values.push_back(edge);
  }
  for (int i = 0; i < 100'000; ++i) {
    values.push_back(std::bit_cast<double>(random()));
    values.push_back(static_cast<double>(random() % 10'000'000) / 100 + 0.005);
  }
  for (const double value : values) {
    for (const double signed_value : {value, -value}) {
      char text[kQuickFixedNumberRoom + 2];
      const char* end = WriteQuickFixedNumber(text, signed_value, separator_bytes);
      if (end == nullptr) continue;
      ASSERT_EQ(std::string_view(text, end - text),
                AsciiWithSeparator(FixedNumberText(signed_value, kSeparator), kSeparator,
                                   separator_bytes))
          << std::hexfloat << signed_value;
    }
  }
}

TEST(WriteQuickFixedNumber, TakesTheCommonValuesAndLeavesTheWords) {
  char text[kQuickFixedNumberRoom + 1];
  for (const double common : {0.0, -0.0, 12.5, -10527.42, 0.001, 9.99e12}) {
    EXPECT_NE(WriteQuickFixedNumber(text, common, ","), nullptr) << common;
  }
  for (const double rare :
       {kInfinity, -kInfinity, std::numeric_limits<double>::quiet_NaN(), 1e15, kLargest}) {
    EXPECT_EQ(WriteQuickFixedNumber(text, rare, ","), nullptr) << rare;
  }
}

TEST(FormatFixed, ReplacesOnlyThePlaceholderInTheTemplate) {
  const std::u16string_view message = u"  Площадь: %f кв.км";
  EXPECT_EQ(FormatFixed(message, 12.5, u','), u"  Площадь: 12,50 кв.км");
  EXPECT_EQ(FormatFixed(message, -kInfinity, u','), u"  Площадь: -INF кв.км");
  EXPECT_EQ(FormatFixed(message, 2.5e20, u','), u"  Площадь: 2,5E20 кв.км");
  EXPECT_EQ(FormatFixed(u"%f.", 0.0, u','), u"0,00.");
}

}  // namespace
}  // namespace tarvila::test
