#include "platform/encoding.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace tarvila::platform {
namespace {

struct DecodeCase {
  const char* encoding;
  std::string bytes;
  std::u16string text;
};

TEST(TextCodec, DecodesAndReplacesEachInvalidByte) {
  const std::vector<DecodeCase> cases = {
      {"UTF-8", "Ёж", u"Ёж"},
      {"UTF-8", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"UTF-8",
       "a\x80"
       "b",
       u"a\uFFFDb"},
      {"UTF-8", "\xE2\x82", u"\uFFFD\uFFFD"},            // cut off at the end
      {"UTF-8", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
      {"CP1251", "\xA8\xE6", u"Ёж"},
      {"CP1251", "\x98", u"\uFFFD"},  // the one byte CP1251 leaves unassigned
      {"KOI8-R", "\xB3\xD6", u"Ёж"},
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
      {"CP1251", u"\U0001F600!", "?!"},                // one character, two UTF-16 units
      {"CP1251", std::u16string(u"x\xD800y"), "x?y"},  // an unpaired surrogate
      {"CP1251", std::u16string(u"x\xD800"), "x?"},
      {"UTF-8", std::u16string(u"\xDC00"), "?"},
      {"KOI8-R", u"ё€", "\xA3?"},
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
  for (const char* encoding : {"UTF-8", "GB18030", "SHIFT_JIS", "UTF-16LE"}) {
    EXPECT_EQ(TextCodec(encoding).ByteCharacters(), nullptr) << encoding;
  }
  const TextCodec codec("CP1251");
  const auto& cp1251 = *codec.ByteCharacters();
  EXPECT_EQ(cp1251[0x41], u'A');
  EXPECT_EQ(cp1251[0xC0], u'А');
  EXPECT_EQ(cp1251[0xB8], u'ё');
  EXPECT_EQ(cp1251[0x98], u'\uFFFD');
}

TEST(TextCodec, KnowsWhichEncodingsKeepAscii) {
  for (const char* encoding : {"UTF-8", "CP1251", "KOI8-R", "GB18030"}) {
    EXPECT_TRUE(TextCodec(encoding).KeepsAscii()) << encoding;
  }
  for (const char* encoding : {"UTF-16LE", "UTF-7", "IBM037"}) {
    EXPECT_FALSE(TextCodec(encoding).KeepsAscii()) << encoding;
  }
  // Texts such encodings carry are converted in full, ASCII or not.
  EXPECT_EQ(TextCodec("UTF-16LE").Encode(u"ok"), std::string("o\0k\0", 4));
  EXPECT_EQ(TextCodec("UTF-16LE").Decode(std::string("o\0k\0", 4)), u"ok");
}

TEST(TextCodec, RefusesAnUnknownEncoding) {
  EXPECT_THROW(TextCodec("NO-SUCH-ENCODING"), std::runtime_error);
}

TEST(SameEncoding, IgnoresSpellingDifferences) {
  EXPECT_TRUE(SameEncoding("CP1251", "cp1251"));
  EXPECT_TRUE(SameEncoding("WINDOWS-1251", "CP1251"));
  EXPECT_TRUE(SameEncoding("utf8", "UTF-8"));
  EXPECT_FALSE(SameEncoding("UTF-8", "CP1251"));
  EXPECT_FALSE(SameEncoding("KOI8-R", "KOI8-U"));
}

}  // namespace
}  // namespace tarvila::platform
