// The characters that a terminal takes as commands rather than text: what is
// typed or stored may hold them, but nothing shows them to the user as they
// are, lest a name move the cursor, clear the screen or end a line.
#pragma once

namespace tarvila::platform {

// Whether `c` is a control character: C0 (below U+0020), DEL or C1
// (U+007F to U+009F).
constexpr bool IsControlCharacter(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

}  // namespace tarvila::platform
