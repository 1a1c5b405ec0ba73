// Pieces of the messages the program composes in Unicode text: numbers and
// the ASCII names of the program's own words.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvila {

// ASCII text, such as a kind name or a column name, as Unicode text.
inline std::u16string AsciiText(std::string_view ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

// A count or a line number in decimal digits.
inline std::u16string DecimalText(std::uint64_t number) {
  return AsciiText(std::to_string(number));
}

}  // namespace tarvila
