// The Windows converters. Where their results differ from those of iconv
// (tests/encoding_test.cpp), the system's own conversion without flags is
// what the user's other programs show too, so it is kept; each such case says
// so.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/encoding.h"

namespace tarvila::platform {
namespace {

struct DecodeCase {
  const char* encoding;
  std::string bytes;
  std::u16string text;
};

TEST(TextCodec, DecodesAndReplacesEachInvalidSequence) {
  const std::vector<DecodeCase> cases = {
      {"UTF-8", "Ёж", u"Ёж"},
      {"UTF-8", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"UTF-8",
       "a\x80"
       "b",
       u"a\uFFFDb"},
      // One replacement for each sequence that breaks off, not for each byte.
      {"UTF-8", "\xE2\x82", u"\uFFFD"},
      {"UTF-8", "\xED\xA0\x80", u"\uFFFD\uFFFD"},  // an encoded surrogate
      {"CP1251", "\xA8\xE6", u"Ёж"},
      // The byte CP1251 leaves unassigned is the control character of its
      // value here; iconv knows no character for it.
      {"CP1251", "\x98", u"\x98"},
      {"KOI8-R", "\xB3\xD6", u"Ёж"},
      {"windows-1251", "\xC0", u"А"},
      {"UTF-8", "", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextCodec(c.encoding).Decode(c.bytes), c.text) << c.encoding << " " << c.bytes;
  }
}

struct EncodeCase {
  const char* encoding;
  std::u16string text;
  std::string bytes;
};

TEST(TextCodec, EncodesAndReplacesEachMissingCharacter) {
  const std::vector<EncodeCase> cases = {
      {"UTF-8", u"Ёж", "Ёж"},
      {"CP1251", u"Ёж€", "\xA8\xE6\x88"},
      {"CP1251", u"a日b", "a?b"},
      // One "?" for each UTF-16 unit, where iconv writes one per character.
      {"CP1251", u"\U0001F600!",
       "?"
       "?!"},
      {"CP1251", std::u16string(u"x\xD800y"), "x?y"},  // an unpaired surrogate
      {"CP1251", std::u16string(u"x\xD800"), "x?"},
      // UTF-8 has its own replacement character for an unpaired surrogate.
      {"UTF-8", std::u16string(u"\xDC00"), "\xEF\xBF\xBD"},
      {"KOI8-R", u"ё€", "\xA3?"},
      // The system's best fit: a letter the code page lacks may lose its accent.
      {"CP1251", u"é", "e"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextCodec(c.encoding).Encode(c.text), c.bytes) << c.encoding;
  }
}

TEST(TextCodec, LongTextsConvertWhole) {
  std::u16string text;
  for (int i = 0; i < 20'000; ++i) text += u"ж日";
  const TextCodec cp1251("CP1251");
  const std::string bytes = cp1251.Encode(text);
  ASSERT_EQ(bytes.size(), 40'000u);
  EXPECT_EQ(bytes.substr(0, 4), "\xE6?\xE6?");
  const TextCodec utf8("UTF-8");
  EXPECT_EQ(utf8.Decode(utf8.Encode(text)), text);
}

TEST(TextCodec, KnowsWhichEncodingsHaveOneCharacterPerByte) {
  for (const char* encoding : {"CP1251", "KOI8-R", "CP866", "ISO-8859-5"}) {
    EXPECT_NE(TextCodec(encoding).ByteCharacters(), nullptr) << encoding;
  }
  for (const char* encoding : {"UTF-8", "CP936", "SHIFT_JIS"}) {
    EXPECT_EQ(TextCodec(encoding).ByteCharacters(), nullptr) << encoding;
  }
  const TextCodec codec("CP1251");
  const auto& cp1251 = *codec.ByteCharacters();
  EXPECT_EQ(cp1251[0x41], u'A');
  EXPECT_EQ(cp1251[0xC0], u'А');
  EXPECT_EQ(cp1251[0xB8], u'ё');
  EXPECT_EQ(cp1251[0x98], u'\x98');
}

TEST(TextCodec, KnowsWhichEncodingsKeepAscii) {
  for (const char* encoding : {"UTF-8", "CP1251", "KOI8-R", "CP936"}) {
    EXPECT_TRUE(TextCodec(encoding).KeepsAscii()) << encoding;
  }
  for (const char* encoding : {"UTF-7", "IBM037"}) {
    EXPECT_FALSE(TextCodec(encoding).KeepsAscii()) << encoding;
  }
  // Texts such encodings carry are converted in full, ASCII or not.
  EXPECT_EQ(TextCodec("IBM037").Encode(u"ok"), "\x96\x92");
  EXPECT_EQ(TextCodec("IBM037").Decode("\x96\x92"), u"ok");
}

// UTF-16 is no code page the converters take.
TEST(TextCodec, RefusesWhatIsNoCodePage) {
  for (const char* encoding : {"NO-SUCH-ENCODING", "UTF-16LE", "CP", "CP99999"}) {
    EXPECT_THROW(TextCodec{encoding}, std::runtime_error) << encoding;
  }
}

TEST(SameEncoding, ComparesCodePages) {
  EXPECT_TRUE(SameEncoding("CP1251", "windows-1251"));
  EXPECT_TRUE(SameEncoding("UTF-8", "CP65001"));
  EXPECT_TRUE(SameEncoding("KOI8-R", "CP20866"));
  EXPECT_FALSE(SameEncoding("UTF-8", "CP1251"));
  EXPECT_FALSE(SameEncoding("KOI8-R", "KOI8-U"));
}

}  // namespace
}  // namespace tarvila::platform
