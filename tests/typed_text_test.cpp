// Typed bytes follow the pipe's rule: every byte that begins no valid
// character becomes one replacement character, nothing is dropped.
#include "terminal/typed_text.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <string>

#include "locales.h"

namespace tarvila::test {
namespace {

// Checks how bytes become characters under the locale in force, both through a decoder fed one
// byte at a time and through functions that judge or mask a whole string. Each test sets up an
// InLocale before it calls them, because the same byte can give different results in different
// locales. Decode runs a fresh decoder over a string and collects its output; it signals no end of
// input, so a character left unfinished at the end adds nothing.
std::wstring Decode(const std::string& bytes) {
  terminal::TypedTextDecoder decoder;
  std::wstring out;
  for (char byte : bytes) decoder.Feed(byte, out);
  return out;
}

TEST(TypedTextDecoder, ReplacesEachInvalidByteInUtf8) {
  InLocale utf8("C.UTF-8");
  struct Case {
    const char* what;
    std::string bytes;
    std::wstring characters;
  };
  // Some literals are split because a hex escape takes in every hex digit after it: "\xfeAB" would
  // be one escape. In the cut-short case E2 82 could still become a character until A arrives;
  // then each held byte gives one replacement and A stands for itself.
  const Case cases[] = {
      {"valid text", "Кёльн ok", L"Кёльн ok"},
      {"a Latin-1 letter", "K\xf6ln", L"K\uFFFDln"},
      {"a lead byte before a lead byte, then bytes that never lead",
       "\xd0\xd0\xff\xfe"
       "AB",
       L"\uFFFD\uFFFD\uFFFD\uFFFDAB"},
      {"a three-byte character cut short",
       "\xe2\x82"
       "A",
       L"\uFFFD\uFFFDA"},
      {"a stray continuation byte", "\x80z", L"\uFFFDz"},
      {"an over-long slash", "\xc0\xaf", L"\uFFFD\uFFFD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.bytes), c.characters) << c.what;
  }
}

TEST(TypedTextDecoder, WaitsForTheRestOfACharacterAndForgetsItOnReset) {
  InLocale utf8("C.UTF-8");
  terminal::TypedTextDecoder decoder;
  std::wstring out;
  decoder.Feed('\xd0', out);
  EXPECT_EQ(out, L"");
  decoder.Feed('\x96', out);
  EXPECT_EQ(out, L"Ж");
  decoder.Feed('\xd0', out);
  // Without this, the held D0 would turn into a replacement character before the x.
  decoder.Reset();
  decoder.Feed('x', out);
  EXPECT_EQ(out, L"Жx");
}

TEST(TypedTextDecoder, UsesAQuestionMarkWhereTheLocaleHasNoReplacementCharacter) {
  InLocale plain("C");
  EXPECT_EQ(terminal::ReplacementCharacter(), L'?');
  InLocale utf8("C.UTF-8");
  EXPECT_EQ(terminal::ReplacementCharacter(), L'\uFFFD');
}

TEST(IsText, RefusesNulAndUndecodableBytes) {
  InLocale utf8("C.UTF-8");
  EXPECT_TRUE(terminal::IsText("print\nfind\n"));
  EXPECT_TRUE(terminal::IsText(""));
  // The explicit length 6 keeps the NUL, at which a string built from the bare literal would stop.
  EXPECT_FALSE(terminal::IsText(std::string("print\0", 6)));
  EXPECT_FALSE(terminal::IsText("K\xf6ln"));
  EXPECT_FALSE(terminal::IsText("cut \xd0"));
}

// A file name must not reach the terminal or the line with a control
// character in it, whichever encoding the locale decodes it by.
TEST(ControlCharacters, AreFoundAndShownAsQuestionMarksByTheLocalesCharacters) {
  struct Case {
    const char* what;
    const char* locale;
    std::string bytes;
    // Separate from `shown`: a lone 9B in UTF-8 is masked although it is no control character,
    // while C2 9B is one control character and gives one question mark.
    bool control;
    std::string shown;
  };
  const Case cases[] = {
      {"plain text", "C.UTF-8", "Кёльн.txt", false, "Кёльн.txt"},
      {"a line feed", "C.UTF-8", "report\nsave", true, "report?save"},
      {"a title sequence", "C.UTF-8", "\x1b]2;owned\x07", true, "?]2;owned?"},
      {"DEL", "C.UTF-8", "a\x7f", true, "a?"},
      {"C1 CSI as UTF-8", "C.UTF-8",
       "a\xc2\x9b"
       "2J",
       true, "a?2J"},
      {"a lone 0x9B byte is no character in UTF-8", "C.UTF-8", "a\x9b", false, "a?"},
      {"0x9B is a letter of KOI8-R", "ru_RU.KOI8-R", "a\x9b", false, "a\x9b"},
      {"and ESC is still ESC there", "ru_RU.KOI8-R", "\x1b[2J", true, "?[2J"},
  };
  for (const Case& c : cases) {
    // The KOI8-R cases come last, as a missing locale skips the rest.
    if (!tarvila::test::LocaleAvailable(c.locale)) {
      GTEST_SKIP() << "the locale " << c.locale << " is not generated";
    }
    InLocale locale(c.locale);
    EXPECT_EQ(terminal::HoldsControlCharacter(c.bytes), c.control) << c.what;
    EXPECT_EQ(terminal::ShownOnTerminal(c.bytes), c.shown) << c.what;
  }
}

}  // namespace
}  // namespace tarvila::test
