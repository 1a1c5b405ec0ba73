// The keys the editor gets for typed bytes and pauses, read off the whole
// input at once instead of a byte at a time: at each key, the sequence that
// begins there is scanned up to the next pause or the end; where that cuts
// it short, its ESC is a key of its own and the pause is over. The reader,
// which sees only the start of a sequence at each byte, is held to this.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "terminal/key_reader.h"
#include "terminal/key_sequences.h"
#include "terminal/typed_text.h"

namespace tarvila::test {

// `typed` holds bytes and pauses (kTimeout) only.
inline std::wstring LiteralKeyReading(const std::vector<terminal::TypedByte>& typed) {
  using Kind = terminal::KeySequenceScan::Kind;
  // The typed characters, a pause as none.
  std::vector<std::optional<wchar_t>> characters;
  terminal::TypedTextDecoder decoder;
  for (const terminal::TypedByte& event : typed) {
    if (event.kind == terminal::TypedByte::Kind::kTimeout) {
      characters.push_back(std::nullopt);
      continue;
    }
    std::wstring decoded;
    decoder.Feed(event.byte, decoded);
    characters.insert(characters.end(), decoded.begin(), decoded.end());
  }
  std::wstring keys;
  std::size_t at = 0;
  while (at < characters.size()) {
    if (!characters[at]) {
      ++at;  // a pause between two keys changes nothing
      continue;
    }
    std::wstring before_pause;
    std::size_t end = at;
    for (; end < characters.size() && characters[end]; ++end) before_pause += *characters[end];
    const terminal::KeySequenceScan scan = terminal::ScanKeySequence(before_pause);
    if (scan.kind == Kind::kWhole) {
      keys += terminal::EditorKeysFor(before_pause.substr(0, scan.length));
      at += scan.length;
      continue;
    }
    keys += before_pause[0];
    ++at;
    if (scan.kind == Kind::kPartial && end < characters.size()) {
      characters.erase(characters.begin() + static_cast<std::ptrdiff_t>(end));
    }
  }
  return keys;
}

}  // namespace tarvila::test
