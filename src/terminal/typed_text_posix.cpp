/*
 * Bytes go through mbrtowc one character at a time, and a byte that cannot be decoded is used up
 * alone so that decoding resumes at the next one. Typed input arrives byte by byte and waits in
 * the decoder until it is complete or proved invalid. The other functions get whole strings, where
 * an unfinished character at the end counts as invalid. Results follow the locale in force at each
 * call.
 */
#include <climits>
#include <cwchar>
#include <optional>

#include "platform/control_characters.h"
#include "terminal/typed_text.h"

namespace tarvila::terminal {

namespace {

constexpr std::size_t kInvalid = static_cast<std::size_t>(-1);
constexpr std::size_t kIncomplete = static_cast<std::size_t>(-2);

// Calls `each` with every character of `bytes` and the bytes it took: a
// character, or a byte that begins none (then with no character).
template <typename Each>
void ForEachCharacter(std::string_view bytes, Each each) {
  std::mbstate_t state{};
  while (!bytes.empty()) {
    wchar_t character = 0;
    std::size_t used = std::mbrtowc(&character, bytes.data(), bytes.size(), &state);
    const bool valid = used != kInvalid && used != kIncomplete;
    if (!valid) {
      // A failed or unfinished conversion leaves a state that cannot be used for the next byte.
      state = std::mbstate_t{};
      used = 1;
    } else if (used == 0) {
      used = 1;  // NUL
    }
    each(bytes.substr(0, used), valid ? std::optional<wchar_t>(character) : std::nullopt);
    bytes.remove_prefix(used);
  }
}

}  // namespace

wchar_t ReplacementCharacter() {
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  return std::wcrtomb(bytes, L'\uFFFD', &state) == kInvalid ? L'?' : L'\uFFFD';
}

void TypedTextDecoder::Feed(char byte, std::wstring& out) {
  pending_.push_back(byte);
  while (!pending_.empty()) {
    wchar_t character = 0;
    // The state starts fresh because pending_ still holds the character's bytes from its first
    // one; a kept state would count them twice.
    std::mbstate_t state{};
    std::size_t used = std::mbrtowc(&character, pending_.data(), pending_.size(), &state);
    // In UTF-8, E2 alone waits here. If 41 follows, E2 becomes a replacement character and the
    // loop then decodes 41 as "A".
    if (used == kIncomplete) return;
    if (used == kInvalid) {
      // Only the first byte is known to be bad; the next may begin a character.
      character = ReplacementCharacter();
      used = 1;
    } else if (used == 0) {
      used = 1;  // NUL
    }
    out.push_back(character);
    pending_.erase(0, used);
  }
}

bool IsText(std::string_view bytes) {
  if (bytes.find('\0') != std::string_view::npos) return false;
  std::mbstate_t state{};
  while (!bytes.empty()) {
    // NUL was ruled out above, so a valid result is at least 1 and the loop advances.
    const std::size_t used = std::mbrtowc(nullptr, bytes.data(), bytes.size(), &state);
    if (used == kInvalid || used == kIncomplete) return false;
    bytes.remove_prefix(used);
  }
  return true;
}

bool HoldsControlCharacter(std::string_view bytes) {
  bool control = false;
  ForEachCharacter(bytes, [&](std::string_view, std::optional<wchar_t> character) {
    control = control || (character && platform::IsControlCharacter(*character));
  });
  return control;
}

std::size_t ColumnsOnTerminal(std::string_view bytes) {
  std::size_t columns = 0;
  std::mbstate_t state{};
  while (!bytes.empty()) {
    wchar_t character = 0;
    std::size_t used = std::mbrtowc(&character, bytes.data(), bytes.size(), &state);
    if (used == kInvalid || used == kIncomplete || used == 0) {
      state = std::mbstate_t{};
      used = 1;
      character = L'?';
    }
    const int width = wcwidth(character);
    // wcwidth gives -1 for an unprintable character, which would wrap to a huge count if cast. A
    // combining character adds 0, a wide one 2.
    columns += width < 0 ? 1 : static_cast<std::size_t>(width);
    bytes.remove_prefix(used);
  }
  return columns;
}

std::string ShownOnTerminal(std::string_view bytes) {
  std::string shown;
  ForEachCharacter(bytes, [&](std::string_view taken, std::optional<wchar_t> character) {
    if (character && !platform::IsControlCharacter(*character)) {
      shown += taken;
    } else {
      shown += '?';
    }
  });
  return shown;
}

}  // namespace tarvila::terminal
