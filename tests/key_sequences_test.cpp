// The typed keys that begin with ESC: where a key's sequence ends, and what
// the editor gets for it.
#include "terminal/key_sequences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace tarvila::test {
namespace {

using Kind = terminal::KeySequenceScan::Kind;

std::string Shown(std::wstring_view keys) {
  std::string shown;
  for (const wchar_t c : keys) {
    if (c == L'\x1b') {
      shown += "ESC ";
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

const char* Name(Kind kind) {
  switch (kind) {
    case Kind::kNone:
      return "none";
    case Kind::kPartial:
      return "partial";
    case Kind::kWhole:
      return "whole";
  }
  return "?";
}

TEST(KeySequences, ScansTheStartOfTheTypedKeys) {
  struct Case {
    std::wstring keys;
    Kind kind;
    std::size_t length;  // of a whole sequence
  };
  const std::wstring kRunOfParameters = L"\x1b[" + std::wstring(100, L'1');
  const Case cases[] = {
      {L"", Kind::kNone, 0},
      {L"a\x1b[A", Kind::kNone, 0},
      // Partial: the rest of the sequence may still come.
      {L"\x1b", Kind::kPartial, 0},
      {L"\x1b[", Kind::kPartial, 0},
      {L"\x1b[1;5", Kind::kPartial, 0},
      {L"\x1bO", Kind::kPartial, 0},
      {L"\x1b[[", Kind::kPartial, 0},
      {L"\x1b\x1b", Kind::kPartial, 0},
      {L"\x1b\x1b[", Kind::kPartial, 0},
      // Whole, with what follows left for later.
      {L"\x1b[Aabc", Kind::kWhole, 3},
      {L"\x1b[1;5D", Kind::kWhole, 6},
      {L"\x1b[3~x", Kind::kWhole, 4},
      {L"\x1bOH", Kind::kWhole, 3},
      {L"\x1b[[A", Kind::kWhole, 4},
      {L"\x1b[8$", Kind::kWhole, 4},
      // A key that cannot belong to a sequence cuts it short.
      {L"\x1b[1\x1b[A", Kind::kWhole, 3},
      // Alt: one ESC before a sequence.
      {L"\x1b\x1b[D", Kind::kWhole, 4},
      {L"\x1b\x1b[1~", Kind::kWhole, 5},
      {L"\x1b\x1bOd", Kind::kWhole, 4},
      // Alt+letter, and ESC ESC before a key that begins no sequence, are
      // the editor's.
      {L"\x1bx", Kind::kNone, 0},
      {L"\x1b\x1bx", Kind::kNone, 0},
      // A run of ESC: the first of three begins no key, however long the run.
      {L"\x1b\x1b\x1b", Kind::kNone, 0},
      {L"\x1b\x1b\x1b[A", Kind::kNone, 0},
      {std::wstring(100'000, L'\x1b'), Kind::kNone, 0},
      // Longer than any key: cut at the longest.
      {kRunOfParameters, Kind::kWhole, 32},
      {L"\x1bO" + std::wstring(100, L'2'), Kind::kWhole, 32},
      {L"\x1b\x1b" + kRunOfParameters.substr(1), Kind::kWhole, 33},
  };
  for (const Case& c : cases) {
    const terminal::KeySequenceScan scan = terminal::ScanKeySequence(c.keys);
    const std::string what = Shown(c.keys.substr(0, 40));
    EXPECT_STREQ(Name(scan.kind), Name(c.kind)) << what;
    if (c.kind == Kind::kWhole) {
      EXPECT_EQ(scan.length, c.length) << what;
    }
    // The key reader scans the keys as they come: what a start of them has
    // decided, whole or none, the keys after it must not change.
    for (std::size_t typed = 1; typed < std::min<std::size_t>(c.keys.size(), 40); ++typed) {
      const terminal::KeySequenceScan early =
          terminal::ScanKeySequence(std::wstring_view(c.keys).substr(0, typed));
      if (early.kind == Kind::kPartial) continue;
      EXPECT_STREQ(Name(early.kind), Name(scan.kind)) << what << " after " << typed;
      EXPECT_EQ(early.length, scan.length) << what << " after " << typed;
    }
  }
}

TEST(KeySequences, GivesTheEditorItsKeyOrNothing) {
  struct Case {
    std::wstring sequence;
    std::wstring editor_keys;
  };
  const Case cases[] = {
      {L"\x1b[A", L"\x1b[A"},
      {L"\x1bOH", L"\x1b[H"},
      {L"\x1b[1~", L"\x1b[H"},
      {L"\x1b[8~", L"\x1b[F"},
      {L"\x1b[1;5D", L"\x1b[1;5D"},
      {L"\x1b[1;3C", L"\x1b[1;5C"},
      {L"\x1b\x1b[D", L"\x1b[1;5D"},
      {L"\x1bOd", L"\x1b[1;5D"},
      {L"\x1b[3^", L"\x1b[3;5~"},
      {L"\x1b\x1b[1~", L""},
      {L"\x1b[15~", L""},
      {L"\x1b[[A", L""},
      {L"\x1b[1;2A", L""},
      {L"\x1b[" + std::wstring(30, L'1'), L""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(terminal::EditorKeysFor(c.sequence), c.editor_keys) << Shown(c.sequence);
  }
}

}  // namespace
}  // namespace tarvila::test
