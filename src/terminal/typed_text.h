// Bytes typed on a terminal, turned into characters by the character type of
// the current locale, under the rule text from a pipe follows: a byte that
// begins no valid character stands for one replacement character, so nothing
// the user typed disappears without a trace.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvila::terminal {

class TypedTextDecoder {
 public:
  // Appends to `out` the characters that `byte` completes: none while a
  // character is still incomplete, several when it shows earlier bytes to be
  // invalid.
  void Feed(char byte, std::wstring& out);
  // Forgets the bytes of an incomplete character.
  void Reset() { pending_.clear(); }

 private:
  std::string pending_;
};

// U+FFFD where the current locale can show it, "?" elsewhere.
wchar_t ReplacementCharacter();

// Whether the current locale decodes every byte of `bytes` and none is NUL.
bool IsText(std::string_view bytes);

// Whether `bytes` hold a control character (C0, DEL or C1) as the current
// locale decodes them; bytes that begin no valid character are none.
bool HoldsControlCharacter(std::string_view bytes);

// The columns that `bytes` take on a terminal in the current locale; a
// character the terminal cannot show, or a byte that begins none, is taken
// as one.
std::size_t ColumnsOnTerminal(std::string_view bytes);

// `bytes` as a terminal may safely be shown them, as ls shows names: every
// control character and every byte that begins no valid character as "?".
std::string ShownOnTerminal(std::string_view bytes);

}  // namespace tarvila::terminal
