// The escape sequences that terminals send for their special keys, read as
// the grammar they share rather than as one table per terminal:
//   CSI   ESC [ params final       final '~' (xterm, PuTTY, the Linux console,
//                                  screen, tmux: "ESC [ 3 ; 5 ~"), a letter
//                                  ("ESC [ 1 ; 5 D", "ESC [ H"), or rxvt's '^'
//                                  (Ctrl), '$' (Shift) and '@' (Ctrl+Shift)
//   Linux ESC [ [ letter           F1 to F5 of the Linux console
//   SS3   ESC O params final       "ESC O H", "ESC O P", rxvt's "ESC O d"
//   Alt   ESC sequence             rxvt, PuTTY: Alt before any of the above
// A key the editor has a use for becomes one fixed sequence that it binds
// (kEditorKeys); every other whole sequence becomes nothing, so that no key
// leaves bytes of its sequence in the line.
#pragma once

#include <cstddef>
#include <string_view>

namespace tarvila::terminal {

// What the start of the typed keys holds, when it begins with ESC.
struct KeySequenceScan {
  enum class Kind {
    kNone,     // ESC and a key that begins no sequence (Alt+letter), or no ESC
    kPartial,  // the start of a sequence whose rest has not come yet
    kWhole,    // a whole sequence of `length` keys
  };
  Kind kind = Kind::kNone;
  std::size_t length = 0;
};

// Looks at no more keys than the longest sequence has, however many there
// are: a run longer than that is no key, and is cut there.
KeySequenceScan ScanKeySequence(std::wstring_view keys);

// The sequences handed to the line editor, one per key it has a use for.
struct EditorKey {
  const wchar_t* sequence;
  const char* bound;  // as the editor's bind command spells it
  const char* function;
};
inline constexpr EditorKey kEditorKeys[] = {
    {L"\x1b[A", "\\e[A", "ed-prev-history"},
    {L"\x1b[B", "\\e[B", "ed-next-history"},
    {L"\x1b[C", "\\e[C", "ed-next-char"},
    {L"\x1b[D", "\\e[D", "ed-prev-char"},
    {L"\x1b[1;5C", "\\e[1;5C", "em-next-word"},
    {L"\x1b[1;5D", "\\e[1;5D", "ed-prev-word"},
    {L"\x1b[H", "\\e[H", "ed-move-to-beg"},
    {L"\x1b[F", "\\e[F", "ed-move-to-end"},
    {L"\x1b[3~", "\\e[3~", "ed-delete-next-char"},
    {L"\x1b[3;5~", "\\e[3;5~", "em-delete-next-word"},
    {L"\x1b[5~", "\\e[5~", "ed-search-prev-history"},
    {L"\x1b[6~", "\\e[6~", "ed-search-next-history"},
};

// What the editor gets for the whole sequence `sequence`: one of
// kEditorKeys, or nothing for a key without a use.
std::wstring_view EditorKeysFor(std::wstring_view sequence);

}  // namespace tarvila::terminal
