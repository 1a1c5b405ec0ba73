// The keys the line editor gets from typed bytes that come with pauses
// between them, with Ctrl+C and with failed reads.
#include "terminal/key_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "literal_key_reading.h"
#include "locales.h"
#include "typist.h"

namespace tarvila::test {
namespace {

using terminal::kSequencePatience;

std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", value);
  return text;
}

// Keys as text, ESC and those beyond ASCII by name.
std::string Shown(std::wstring_view keys) {
  std::string shown;
  for (const wchar_t c : keys) {
    if (c == L'\x1b') {
      shown += "ESC ";
    } else if (c < 0x80) {
      shown += static_cast<char>(c);
    } else {
      shown += "U+" + Hex(static_cast<unsigned>(c)) + " ";
    }
  }
  return shown;
}

// A script's bytes, ESC and those beyond ASCII by name.
std::string ShownBytes(std::string_view bytes) {
  std::string shown;
  for (const char c : bytes.substr(0, 40)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0x1b) {
      shown += "ESC ";
    } else if (byte < 0x80) {
      shown += c;
    } else {
      shown += "\\x" + Hex(byte) + " ";
    }
  }
  return shown;
}

std::wstring KeysFor(std::string_view script) {
  Typist typist(Script(script));
  return ReadAllKeys(typist);
}

TEST(KeyReader, HandsOverTheKeysAsTheEditorBindsThem) {
  InLocale utf8("C.UTF-8");
  struct Case {
    std::string script;  // "|" a pause, "#" Ctrl+C, "!" a failed read
    std::wstring keys;   // "#" Ctrl+C, "!" the failed read
  };
  const Case cases[] = {
      {"abc", L"abc"},
      {"\xd0\xb4", L"д"},
      // A pause inside a character or between two keys changes nothing.
      {"\xd0|\xb4", L"д"},
      {"a|b", L"ab"},
      {"\xff", L"\uFFFD"},
      // A special key becomes the one sequence the editor binds for it, or
      // nothing, whatever the terminal sent.
      {"\x1b[A", L"\x1b[A"},
      {"\x1bOH", L"\x1b[H"},
      {"\x1b[1;3C", L"\x1b[1;5C"},
      {"\x1b\x1b[D", L"\x1b[1;5D"},
      {"\x1b\x1b[A", L""},
      {"x\x1b[15~y", L"xy"},
      {"\x1b[[A", L""},
      // A sequence whose rest does not come in time: its ESC alone, and what
      // comes after as keys of their own.
      {"\x1b|OH", L"\x1bOH"},
      {"\x1bO|H", L"\x1bOH"},
      {"\x1b[1;|3C", L"\x1b[1;3C"},
      {"\x1b|\x1b[A", L"\x1b\x1b[A"},
      {"\x1b\x1b|[A", L"\x1b\x1b[A"},
      // The end of the input cuts a sequence short as a pause does.
      {"\x1b", L"\x1b"},
      {"\x1b[", L"\x1b["},
      {"\x1b\x1b", L"\x1b\x1b"},
      // Runs of ESC: the first of three is a key, the next may be Alt.
      {"\x1b\x1b\x1b", L"\x1b\x1b\x1b"},
      {"\x1b\x1b\x1b[A", L"\x1b"},
      {std::string(20'001, '\x1b'), std::wstring(20'001, L'\x1b')},
      // Longer than any key: cut where the longest ends, the rest typed.
      {"\x1b[" + std::string(40, '1'), std::wstring(10, L'1')},
      // Ctrl+C drops what was typed of a sequence or a character.
      {"ab\x1b[#A", L"ab#A"},
      {"\x1b#\x1b[A", L"#\x1b[A"},
      {"\xd0#\xb4", L"#\uFFFD"},
      // A failed read ends the reading, also inside a sequence.
      {"a!b", L"a!"},
      {"\x1b[!A", L"!"},
  };
  for (const Case& c : cases) {
    const std::wstring keys = KeysFor(c.script);
    EXPECT_EQ(Shown(keys.substr(0, 40)), Shown(c.keys.substr(0, 40))) << ShownBytes(c.script);
    EXPECT_EQ(keys.size(), c.keys.size()) << ShownBytes(c.script);
  }
}

TEST(KeyReader, WaitsForEverBetweenKeysAndBrieflyInsideASequence) {
  InLocale utf8("C.UTF-8");
  struct Case {
    std::string script;
    std::vector<int> patiences;
  };
  const Case cases[] = {
      {"a\x1b[A", {-1, -1, kSequencePatience, kSequencePatience, -1}},
      // The pause ends the wait for the sequence; the keys after it are
      // waited for as long as it takes.
      {"\x1b|x", {-1, kSequencePatience, -1, -1}},
      {"\x1b\x1b|[A",
       {-1, kSequencePatience, kSequencePatience, kSequencePatience, kSequencePatience, -1}},
  };
  for (const Case& c : cases) {
    Typist typist(Script(c.script));
    ReadAllKeys(typist);
    EXPECT_EQ(typist.patiences(), c.patiences) << ShownBytes(c.script);
  }
}

// A question that takes a single key takes a special key whole: the rest of
// its sequence is not left for the next question or the line.
TEST(KeyReader, DropsTheRestOfASequenceWhoseFirstKeyWasTaken) {
  InLocale utf8("C.UTF-8");
  Typist typist(Script("\x1b[1;5Dy"));
  const terminal::ByteWait wait = [&typist](int patience) { return typist(patience); };
  terminal::KeyReader reader;
  EXPECT_EQ(reader.Next(wait).key, L'\x1b');
  reader.DropRestOfSequence();
  EXPECT_EQ(reader.Next(wait).key, L'y');
  EXPECT_EQ(reader.Next(wait).kind, terminal::KeyReader::Key::Kind::kEnd);
}

// The reader sees a sequence's start at each byte; reading the whole input
// at once must give the same keys, pauses and all.
TEST(KeyReader, ReadsByteByByteWhatTheWholeInputHolds) {
  InLocale utf8("C.UTF-8");
  const std::string alphabet = "\x1b\x1b\x1b[O1;35~$^ADHdx|\xd0\xb4";
  std::mt19937 random(34);
  std::uniform_int_distribution<std::size_t> length(0, 24);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  for (int run = 0; run < 20'000; ++run) {
    std::string script(length(random), ' ');
    for (char& c : script) c = alphabet[pick(random)];
    const std::vector<terminal::TypedByte> events = Script(script);
    Typist typist(events);
    const std::wstring keys = ReadAllKeys(typist);
    const std::wstring expected = LiteralKeyReading(events);
    ASSERT_EQ(Shown(keys), Shown(expected)) << ShownBytes(script);
  }
}

}  // namespace
}  // namespace tarvila::test
