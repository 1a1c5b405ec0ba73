// Number answers and real-number text: the token grammar of integer and real
// answers, the reads that follow the dialogue's read frame, and FormatFixed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvila {

class Dialogue;

// Longest token taken for an answer; the rest of its line is discarded unchecked.
inline constexpr std::size_t kIntegerTokenLimit = 32;
inline constexpr std::size_t kRealTokenLimit = 64;

// Integer grammar: optional "+" or "-", then decimal digits whose signed value
// fits 32 bits, or a hexadecimal prefix ("$", "x", "X", "0x", "0X") and digits
// worth at most FFFFFFFF read as 32 signed bits ("-" negates modulo 2^32).
// Empty when the token breaks the grammar.
std::optional<std::int32_t> ParseIntegerToken(std::string_view token);

// Real grammar: optional sign, digits with an optional "." and fraction, an
// optional exponent "E"/"e" with optional sign and at least one digit.
struct RealParse {
  enum class Outcome { kAccepted, kRejected, kOverflow };
  Outcome outcome;
  double value;  // meaningful only when accepted
};
RealParse ParseRealToken(std::string_view token);

inline constexpr std::u16string_view kFixedPlaceholder = u"%f";

// The template with its first "%f" replaced by FixedNumberText.
std::u16string FormatFixed(std::u16string_view message_template, double value,
                           char16_t decimal_separator);
// The value's text: "NAN", "[-]INF", fixed form with two decimals, or
// exponent form from 10^18 on.
std::u16string FixedNumberText(double value, char16_t decimal_separator);

// Room enough for any text WriteQuickFixedNumber writes, but the separator.
inline constexpr std::size_t kQuickFixedNumberRoom = 24;
// FixedNumberText of the common values, written at `out` straight in bytes:
// ASCII, with `separator`, the decimal separator in the same encoding as the
// rest of the output. Returns the end of the text, or null, having written
// nothing, for the values that take the long way (not a number, infinities,
// 10^15 and over, and the few that lie too close to a half hundredth): their
// text is FixedNumberText's. For listings of many cities.
char* WriteQuickFixedNumber(char* out, double value, std::string_view separator);

// Read one number answer: skip blanks and empty lines, take the token, skip to
// the next line, check. End of input gives 0; a rejected token raises
// EInOutError 106 after its line was consumed.
std::int32_t ReadIntegerLine(Dialogue& dialogue);
// As ReadIntegerLine, for answers a command can survive: a rejected answer
// gives nothing instead of raising. Failures of the input itself still raise.
std::optional<std::int32_t> ReadIntegerAnswer(Dialogue& dialogue);
// As ReadIntegerLine; a value too large for a double raises EOverflow at once,
// leaving the rest of its line in the input.
double ReadRealLine(Dialogue& dialogue);

}  // namespace tarvila
