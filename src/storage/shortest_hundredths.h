// The shortest text of a double, as std::to_chars writes it without a
// format, written quickly for the doubles that are a whole number of
// hundredths: areas as people type them.
//
// Such a value v = n / 100 with n below 10^15 has its shortest digits in n:
// a decimal of at most 15 significant digits reads back to one double only,
// so no shorter decimal reads back to v, and n without its trailing zeros is
// the shortest. std::to_chars then takes the fixed form or the exponent form,
// whichever is shorter, the fixed one when both are as long. Both are built
// here from n's digits, without the general shortest search.
//
// std::to_chars is the plain way, which serves every other double and which
// the tests hold this one to.
#pragma once

#include <cstddef>

namespace tarvila {

// The room WriteShortestHundredths may write into: its text, and after its
// end bytes that mean nothing, as it copies pieces of a fixed size.
inline constexpr std::size_t kShortestHundredthsRoom = 24;

// Writes std::to_chars's text of `value` at `out` and returns its end; or
// returns null, having written nothing, for a value that is no whole number
// of hundredths from 0.01 to below 10^13 in size (0 included, and every
// value that is not finite).
char* WriteShortestHundredths(char* out, double value);

}  // namespace tarvila
