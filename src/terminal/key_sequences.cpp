#include "terminal/key_sequences.h"

#include <vector>

namespace tarvila::terminal {

namespace {

constexpr wchar_t kEscape = L'\x1b';
// Longer runs are no key's: they end as if whole, so that a stray ESC cannot
// hold the keys after it back.
constexpr std::size_t kLongestSequence = 32;

bool IsParameter(wchar_t c) {
  return c >= 0x30 && c <= 0x3F;
}
bool IsIntermediate(wchar_t c) {
  return c >= 0x20 && c <= 0x2F;
}
bool IsFinal(wchar_t c) {
  return c >= 0x40 && c <= 0x7E;
}

KeySequenceScan Partial() {
  return {KeySequenceScan::Kind::kPartial, 0};
}
KeySequenceScan Whole(std::size_t length) {
  return {KeySequenceScan::Kind::kWhole, length};
}

// `keys` begins with ESC and an introducer; `first` is where its parameters
// start.
KeySequenceScan ScanParametersAndFinal(std::wstring_view keys, std::size_t first, bool csi) {
  for (std::size_t i = first; i < keys.size(); ++i) {
    const wchar_t c = keys[i];
    if (i >= kLongestSequence) return Whole(i);
    // rxvt ends its Shift sequences with '$', which the grammar would take
    // for an intermediate byte.
    if (csi && c == L'$') return Whole(i + 1);
    if (IsParameter(c) || (csi && IsIntermediate(c))) continue;
    // A key that cannot belong to a sequence cuts it short and stays a key.
    return Whole(IsFinal(c) ? i + 1 : i);
  }
  return Partial();
}

enum Modifier : unsigned { kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8 };

enum class Key { kOther, kUp, kDown, kRight, kLeft, kHome, kEnd, kDelete, kPageUp, kPageDown };

struct PressedKey {
  Key key = Key::kOther;
  unsigned modifiers = 0;
};

// xterm sends 1 + the sum of the modifiers as a parameter.
unsigned ModifiersOf(int parameter) {
  return parameter > 1 ? static_cast<unsigned>(parameter - 1) : 0;
}

Key ByLetter(wchar_t letter) {
  switch (letter) {
    case L'A':
      return Key::kUp;
    case L'B':
      return Key::kDown;
    case L'C':
      return Key::kRight;
    case L'D':
      return Key::kLeft;
    case L'H':
      return Key::kHome;
    case L'F':
      return Key::kEnd;
    default:
      return Key::kOther;
  }
}

// The number before '~' of the VT220 keys; F1 to F12 and the rest have no use.
Key ByNumber(int number) {
  switch (number) {
    case 1:
    case 7:
      return Key::kHome;  // 7 and 8: rxvt
    case 4:
    case 8:
      return Key::kEnd;
    case 3:
      return Key::kDelete;
    case 5:
      return Key::kPageUp;
    case 6:
      return Key::kPageDown;
    default:
      return Key::kOther;
  }
}

std::vector<int> Parameters(std::wstring_view text) {
  std::vector<int> parameters(1, 0);
  for (const wchar_t c : text) {
    if (c == L';') {
      parameters.push_back(0);
    } else if (c >= L'0' && c <= L'9' && parameters.back() < 10'000) {
      parameters.back() = parameters.back() * 10 + (c - L'0');
    }
  }
  return parameters;
}

// `sequence` is whole and has no Alt prefix.
PressedKey Pressed(std::wstring_view sequence) {
  if (sequence.size() < 3) return {};
  const wchar_t introducer = sequence[1];
  const wchar_t final = sequence.back();
  if (introducer == L'[' && sequence[2] == L'[') return {};  // the Linux console's F1 to F5
  const std::wstring_view between = sequence.substr(2, sequence.size() - 3);
  const std::vector<int> parameters = Parameters(between);
  if (introducer == L'[') {
    switch (final) {
      case L'~':
        return {ByNumber(parameters[0]), parameters.size() > 1 ? ModifiersOf(parameters[1]) : 0};
      case L'^':
        return {ByNumber(parameters[0]), kCtrl};
      case L'$':
        return {ByNumber(parameters[0]), kShift};
      case L'@':
        return {ByNumber(parameters[0]), kCtrl | kShift};
      // rxvt's Shift with the arrows.
      case L'a':
      case L'b':
      case L'c':
      case L'd':
        return {ByLetter(static_cast<wchar_t>(final - L'a' + L'A')), kShift};
      default:
        break;
    }
  } else if (final >= L'a' && final <= L'd') {
    return {ByLetter(static_cast<wchar_t>(final - L'a' + L'A')), kCtrl};  // rxvt's Ctrl
  }
  // "ESC [ 1 ; 5 D", and older xterms' "ESC [ 5 D" and "ESC O 5 D".
  const int modifier = parameters.size() > 1 ? parameters[1] : parameters[0];
  return {ByLetter(final), ModifiersOf(modifier)};
}

// `keys` begins with ESC and no Alt prefix.
KeySequenceScan ScanWithoutAlt(std::wstring_view keys) {
  if (keys.size() < 2) return Partial();
  if (keys[1] == L'O') return ScanParametersAndFinal(keys, 2, false);
  if (keys[1] != L'[') return {};
  if (keys.size() < 3) return Partial();
  if (keys[2] == L'[') return keys.size() < 4 ? Partial() : Whole(4);
  return ScanParametersAndFinal(keys, 2, true);
}

}  // namespace

// Every scan looks at no more than the longest key's length, so that a run
// of typed or pasted ESC bytes, however long, costs the same for each byte.
KeySequenceScan ScanKeySequence(std::wstring_view keys) {
  if (keys.empty() || keys[0] != kEscape) return {};
  if (keys.size() < 2) return Partial();
  if (keys[1] != kEscape) return ScanWithoutAlt(keys);
  // Alt before a sequence: one ESC, never more. ESC ESC alone is the
  // editor's, and so is the first ESC of three.
  if (keys.size() < 3) return Partial();
  if (keys[2] == kEscape) return {};
  const KeySequenceScan inner = ScanWithoutAlt(keys.substr(1));
  if (inner.kind == KeySequenceScan::Kind::kWhole) return Whole(inner.length + 1);
  return inner;
}

std::wstring_view EditorKeysFor(std::wstring_view sequence) {
  unsigned alt = 0;
  if (sequence.size() > 1 && sequence[1] == kEscape) {
    alt = kAlt;
    sequence.remove_prefix(1);
  }
  const PressedKey pressed = Pressed(sequence);
  const unsigned modifiers = pressed.modifiers | alt;
  // Left and Right with one of Ctrl, Alt or Meta move by words.
  const bool by_word = modifiers == kCtrl || modifiers == kAlt || modifiers == kMeta;
  switch (pressed.key) {
    case Key::kUp:
      return modifiers == 0 ? L"\x1b[A" : L"";
    case Key::kDown:
      return modifiers == 0 ? L"\x1b[B" : L"";
    case Key::kRight:
      return modifiers == 0 ? L"\x1b[C" : by_word ? L"\x1b[1;5C" : L"";
    case Key::kLeft:
      return modifiers == 0 ? L"\x1b[D" : by_word ? L"\x1b[1;5D" : L"";
    case Key::kHome:
      return modifiers == 0 ? L"\x1b[H" : L"";
    case Key::kEnd:
      return modifiers == 0 ? L"\x1b[F" : L"";
    case Key::kDelete:
      return modifiers == 0 ? L"\x1b[3~" : modifiers == kCtrl ? L"\x1b[3;5~" : L"";
    case Key::kPageUp:
      return modifiers == 0 ? L"\x1b[5~" : L"";
    case Key::kPageDown:
      return modifiers == 0 ? L"\x1b[6~" : L"";
    case Key::kOther:
      break;
  }
  return L"";
}

}  // namespace tarvila::terminal
