// The converters of both platforms: iconv, and the Windows system's own.
// Where their results differ, the system's conversion without flags is what
// the user's other Windows programs show too, so it is kept; such a case gives
// both results, iconv's first.
#include "platform/encoding.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace tarvila::test {
namespace {

template <typename T>
T IconvOrWindows([[maybe_unused]] T iconv, [[maybe_unused]] T windows) {
#ifdef _WIN32
  return windows;
#else
  return iconv;
#endif
}

using Text = std::u16string;
using Bytes = std::string;
using Names = std::vector<const char*>;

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
      // Cut off at the end: one replacement for each byte, or for the sequence.
      {"UTF-8", "\xE2\x82", IconvOrWindows<Text>(u"\uFFFD\uFFFD", u"\uFFFD")},
      // An encoded surrogate.
      {"UTF-8", "\xED\xA0\x80", IconvOrWindows<Text>(u"\uFFFD\uFFFD\uFFFD", u"\uFFFD\uFFFD")},
      {"CP1251", "\xA8\xE6", u"Ёж"},
      // The one byte CP1251 leaves unassigned: iconv knows no character for it,
      // Windows reads the control character of its value.
      {"CP1251", "\x98", IconvOrWindows<Text>(u"\uFFFD", u"\x98")},
      {"KOI8-R", "\xB3\xD6", u"Ёж"},
      {"windows-1251", "\xC0", u"А"},
      {"UTF-8", "", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::TextCodec(c.encoding).Decode(c.bytes), c.text)
        << c.encoding << " " << c.bytes;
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
      // One character in two UTF-16 units: one "?" for the character, or one
      // for each unit.
      {"CP1251", u"\U0001F600!", IconvOrWindows<Bytes>("?!", "?\?!")},
      {"CP1251", std::u16string(u"x\xD800y"), "x?y"},  // an unpaired surrogate
      {"CP1251", std::u16string(u"x\xD800"), "x?"},
      // Windows' UTF-8 has its own replacement character for an unpaired surrogate.
      {"UTF-8", std::u16string(u"\xDC00"), IconvOrWindows<Bytes>("?", "\xEF\xBF\xBD")},
      {"KOI8-R", u"ё€", "\xA3?"},
      // The system's best fit: a letter the code page lacks may lose its accent.
      {"CP1251", u"é", IconvOrWindows<Bytes>("?", "e")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::TextCodec(c.encoding).Encode(c.text), c.bytes) << c.encoding;
  }
}

TEST(TextCodec, LongTextsConvertWhole) {
  std::u16string text;
  for (int i = 0; i < 20'000; ++i) text += u"ж日";
  const platform::TextCodec cp1251("CP1251");
  const std::string bytes = cp1251.Encode(text);
  ASSERT_EQ(bytes.size(), 40'000u);
  EXPECT_EQ(bytes.substr(0, 4), "\xE6?\xE6?");
  const platform::TextCodec utf8("UTF-8");
  EXPECT_EQ(utf8.Decode(utf8.Encode(text)), text);
}

// A name's bytes that make no character are kept as escapes, so that the
// file named is the file opened. Windows names files in UTF-16: there a name
// decodes as any text does.
TEST(TextCodec, DecodesNamesKeepingInvalidBytes) {
  const std::vector<DecodeCase> cases = {
      {"UTF-8", "caf\xC3\xA9.csv", u"café.csv"},
      {"UTF-8", "out\xE9.csv", IconvOrWindows<Text>(u"out\xDCE9.csv", u"out\uFFFD.csv")},
      {"UTF-8", "db\xFF.dat", IconvOrWindows<Text>(u"db\xDCFF.dat", u"db\uFFFD.dat")},
      // Cut off at the end: each byte kept.
      {"UTF-8", "\xE2\x82", IconvOrWindows<Text>(u"\xDCE2\xDC82", u"\uFFFD")},
      // The bytes that would spell an escape's own surrogate are three invalid bytes.
      {"UTF-8", "\xED\xB3\xA9", IconvOrWindows<Text>(u"\xDCED\xDCB3\xDCA9", u"\uFFFD\uFFFD")},
      // A real replacement character stays one.
      {"UTF-8", "\xEF\xBF\xBD", u"\uFFFD"},
      {"CP1251", "\xA8\xE6", u"Ёж"},
      {"CP1251", "\x98", IconvOrWindows<Text>(u"\xDC98", u"\x98")},
      {"KOI8-R", "\xB3\xD6", u"Ёж"},
      {"UTF-8", "", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::TextCodec(c.encoding).DecodeName(c.bytes), c.text)
        << c.encoding << " " << c.bytes;
  }
}

// The C locale promises only ASCII: every high byte is kept.
TEST(TextCodec, DecodesAsciiNamesKeepingHighBytes) {
  if (IconvOrWindows(false, true)) GTEST_SKIP() << "Windows names files in UTF-16";
  EXPECT_EQ(platform::TextCodec("ASCII").DecodeName("in\xE9.csv"), u"in\xDCE9.csv");
  EXPECT_EQ(platform::TextCodec("ANSI_X3.4-1968").DecodeName("\x80\xFF"), u"\xDC80\xDCFF");
}

TEST(TextCodec, EncodesNamesGivingEscapedBytesBack) {
  const std::vector<EncodeCase> cases = {
      {"UTF-8", u"café.csv", "caf\xC3\xA9.csv"},
      {"UTF-8", u"out\xDCE9.csv", "out\xE9.csv"},
      {"CP1251", u"Ё\xDCFF", "\xA8\xFF"},
      // A low surrogate that pairs with the unit before it is a character's
      // (U+10000), no escape.
      {"UTF-8", u"\U00010000", "\xF0\x90\x80\x80"},
      // Characters the encoding lacks are marked as Encode marks them.
      {"CP1251", u"a日\xDCE9", "a?\xE9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::TextCodec(c.encoding).EncodeName(c.text), c.bytes) << c.encoding;
  }
}

TEST(TextCodec, NamesRoundTripByteForByte) {
  if (IconvOrWindows(false, true)) GTEST_SKIP() << "Windows names files in UTF-16";
  // Every byte alone, and every pair of bytes, in one name.
  std::string bytes;
  for (int first = 1; first < 256; ++first) {
    bytes.push_back(static_cast<char>(first));
    for (int second = 1; second < 256; ++second) {
      bytes.push_back(static_cast<char>(first));
      bytes.push_back(static_cast<char>(second));
    }
  }
  bytes += "\xF0\x9F\x98\x80 Тверь \xED\xA0\x80\xED\xB0\x80 \xF4\x90\x80\x80 \xC0\x80";
  for (const char* encoding : {"UTF-8", "ASCII", "CP1251", "KOI8-R", "GB18030"}) {
    const platform::TextCodec codec(encoding);
    EXPECT_EQ(codec.EncodeName(codec.DecodeName(bytes)), bytes) << encoding;
  }
}

TEST(ShownName, ShowsEscapedBytesAsReplacementCharacters) {
  EXPECT_EQ(platform::ShownName(u"out\xDCE9.csv"), u"out\uFFFD.csv");
  EXPECT_EQ(platform::ShownName(u"\xDC80\xDCFF"), u"\uFFFD\uFFFD");
  EXPECT_EQ(platform::ShownName(u"café \U00010000"), u"café \U00010000");
}

// The Chinese national encoding goes by its code page's name on Windows.
const char* const kChinese = IconvOrWindows("GB18030", "CP936");

TEST(TextCodec, KnowsWhichEncodingsHaveOneCharacterPerByte) {
  // CP1252 leaves five bytes unassigned, which start no longer character.
  for (const char* encoding : {"CP1251", "KOI8-R", "CP866", "ISO-8859-5", "CP1252"}) {
    EXPECT_NE(platform::TextCodec(encoding).ByteCharacters(), nullptr) << encoding;
  }
  Names many_bytes = {"UTF-8", kChinese, "SHIFT_JIS"};
  if (IconvOrWindows(true, false)) {
    // iconv joins an accent with the letter before it in these, so a byte
    // decodes to one character or none by what follows it...
    many_bytes.insert(many_bytes.end(), {"CP1258", "TCVN5712-1"});
    // ...and in these, bytes of their own shift what the bytes after mean.
    many_bytes.insert(many_bytes.end(), {"UTF-7", "ISO-2022-JP", "IBM930", "UTF-16LE"});
  }
  for (const char* encoding : many_bytes) {
    EXPECT_EQ(platform::TextCodec(encoding).ByteCharacters(), nullptr) << encoding;
  }
  const platform::TextCodec codec("CP1251");
  const auto& cp1251 = *codec.ByteCharacters();
  EXPECT_EQ(cp1251[0x41], u'A');
  EXPECT_EQ(cp1251[0xC0], u'А');
  EXPECT_EQ(cp1251[0xB8], u'ё');
  EXPECT_EQ(cp1251[0x98], IconvOrWindows(u'\uFFFD', u'\x98'));
}

TEST(TextCodec, KnowsWhichEncodingsKeepAscii) {
  for (const char* encoding : {"UTF-8", "CP1251", "KOI8-R", kChinese}) {
    EXPECT_TRUE(platform::TextCodec(encoding).KeepsAscii()) << encoding;
  }
  Names others = {"UTF-7", "IBM037"};
  if (IconvOrWindows(true, false)) others.push_back("UTF-16LE");
  for (const char* encoding : others) {
    EXPECT_FALSE(platform::TextCodec(encoding).KeepsAscii()) << encoding;
  }
  // Texts such encodings carry are converted in full, ASCII or not.
  EXPECT_EQ(platform::TextCodec("IBM037").Encode(u"ok"), "\x96\x92");
  EXPECT_EQ(platform::TextCodec("IBM037").Decode("\x96\x92"), u"ok");
  if (IconvOrWindows(true, false)) {
    EXPECT_EQ(platform::TextCodec("UTF-16LE").Encode(u"ok"), std::string("o\0k\0", 4));
    EXPECT_EQ(platform::TextCodec("UTF-16LE").Decode(std::string("o\0k\0", 4)), u"ok");
  }
}

// Supports tells without a try what the constructor does. UTF-16 is no code
// page the Windows converters take.
TEST(TextCodec, RefusesAnUnknownEncoding) {
  Names unknown = {"NO-SUCH-ENCODING"};
  if (IconvOrWindows(false, true)) unknown.insert(unknown.end(), {"UTF-16LE", "CP", "CP99999"});
  for (const char* encoding : unknown) {
    EXPECT_FALSE(platform::TextCodec::Supports(encoding)) << encoding;
    EXPECT_THROW(platform::TextCodec{encoding}, std::runtime_error) << encoding;
  }
  for (const char* encoding : {"UTF-8", "CP1251", "windows-1251", "KOI8-R", "IBM037"}) {
    EXPECT_TRUE(platform::TextCodec::Supports(encoding)) << encoding;
    EXPECT_NO_THROW(platform::TextCodec{encoding}) << encoding;
  }
}

TEST(SameEncoding, IgnoresSpellingDifferences) {
  // The spellings each converter's own names allow.
  const std::vector<std::pair<const char*, const char*>> same =
      IconvOrWindows<std::vector<std::pair<const char*, const char*>>>(
          {{"CP1251", "cp1251"}, {"WINDOWS-1251", "CP1251"}, {"utf8", "UTF-8"}},
          {{"CP1251", "windows-1251"}, {"UTF-8", "CP65001"}, {"KOI8-R", "CP20866"}});
  for (const auto& [one, other] : same) {
    EXPECT_TRUE(platform::SameEncoding(one, other)) << one << " " << other;
  }
  EXPECT_FALSE(platform::SameEncoding("UTF-8", "CP1251"));
  EXPECT_FALSE(platform::SameEncoding("KOI8-R", "KOI8-U"));
}

}  // namespace
}  // namespace tarvila::test
