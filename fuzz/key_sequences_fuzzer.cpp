// Reads arbitrary bytes as keys typed on a UTF-8 terminal, each 0xFF (which
// begins no character there) a pause longer than a sequence may take.
// Beyond "no crash, no hang on a run of ESC": the reader, a byte at a time,
// hands over the keys the whole input holds read at once; every scan of a
// start of the keys stays within them, and once it finds a key whole or
// none it stays so as more keys come, which the reader relies on; every
// whole sequence gives the editor one of its keys or nothing.
#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "literal_key_reading.h"
#include "terminal/key_reader.h"
#include "terminal/key_sequences.h"
#include "typist.h"

namespace {

using tarvila::terminal::KeySequenceScan;
using tarvila::terminal::TypedByte;

// The longest start of a sequence that a scan may still wait on: Alt's ESC,
// then ESC [ and 30 parameters.
constexpr std::size_t kLongestPartial = 33;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

std::vector<TypedByte> Events(const std::uint8_t* data, std::size_t size) {
  std::vector<TypedByte> events;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFF) {
      events.push_back({TypedByte::Kind::kTimeout});
    } else {
      events.push_back({TypedByte::Kind::kByte, static_cast<char>(data[i])});
    }
  }
  return events;
}

void CheckEditorKeys(std::wstring_view sequence) {
  const std::wstring_view keys = tarvila::terminal::EditorKeysFor(sequence);
  if (keys.empty()) return;
  for (const tarvila::terminal::EditorKey& key : tarvila::terminal::kEditorKeys) {
    if (keys == key.sequence) return;
  }
  Fail("a sequence gave the editor keys it does not bind");
}

// Scans the first keys of `keys`, one more each time, a little beyond where
// the scan must have decided.
void CheckScansOf(std::wstring_view keys) {
  std::optional<KeySequenceScan> decided;
  const std::size_t longest = std::min(keys.size(), kLongestPartial + 2);
  for (std::size_t typed = 1; typed <= longest; ++typed) {
    const KeySequenceScan scan = tarvila::terminal::ScanKeySequence(keys.substr(0, typed));
    if (decided) {
      if (scan.kind != decided->kind || scan.length != decided->length) {
        Fail("a scan changed its mind as more keys came");
      }
      continue;
    }
    switch (scan.kind) {
      case KeySequenceScan::Kind::kPartial:
        if (typed > kLongestPartial) Fail("a partial sequence longer than the longest");
        break;
      case KeySequenceScan::Kind::kWhole:
        if (scan.length == 0 || scan.length > typed) Fail("a whole sequence beyond the keys");
        CheckEditorKeys(keys.substr(0, scan.length));
        decided = scan;
        break;
      case KeySequenceScan::Kind::kNone:
        decided = scan;
        break;
    }
  }
}

std::wstring Decoded(const std::vector<TypedByte>& events) {
  std::wstring keys;
  tarvila::terminal::TypedTextDecoder decoder;
  for (const TypedByte& event : events) {
    if (event.kind == TypedByte::Kind::kByte) decoder.Feed(event.byte, keys);
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) Fail("no C.UTF-8 locale");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<TypedByte> events = Events(data, size);
  tarvila::test::Typist typist(events);
  if (tarvila::test::ReadAllKeys(typist) != tarvila::test::LiteralKeyReading(events)) {
    Fail("the reader's keys are not those of the whole input");
  }
  const std::wstring keys = Decoded(events);
  for (std::size_t at = keys.find(L'\x1b'); at != std::wstring::npos;
       at = keys.find(L'\x1b', at + 1)) {
    CheckScansOf(std::wstring_view(keys).substr(at));
  }
  return 0;
}
