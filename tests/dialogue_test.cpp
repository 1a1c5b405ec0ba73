/*
 * Exercises a Dialogue against in-memory input and output: the Unicode lines and eight-bit names
 * it reads, the bytes it writes, and the moment it writes them. TestConsole takes the pieces of
 * input, whether the console is a terminal, and the encodings of input, output and names, in that
 * order. Away from a terminal, output is held until a read or a flush, so a test that looks at
 * output.bytes() there has to cause one first; on a terminal a write shows at once. Failures of
 * the dialogue's own source or sink must surface as EInOutError with the system's error number.
 */
#include "console/dialogue.h"

#include <errno.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "test_console.h"

namespace tarvila::test {
namespace {

using ::testing::ThrowsMessage;

// The room a city's name has; the dialogue is told it on every name read.
constexpr std::size_t kNameRoom = 50;

const std::string kMoskvaUtf8 = "Москва";
const std::string kMoskva1251 = "\xCC\xEE\xF1\xEA\xE2\xE0";

// Each entry of lines is the result of one ReadTextLine call, in order, on the same console, so a
// case also shows where the previous call stopped.
struct TextLineCase {
  const char* what;
  std::string input;
  std::vector<std::u16string> lines;
};

// Input that runs out ends a line too: "last" gives u"last", and the next call gives empty text.
// Ctrl+Z ends a line in the middle of the input but keeps what follows: the bytes a, 1A, b give
// u"a", then u"b".
TEST(ReadTextLine, TakesWholeLinesByTheLineRules) {
  // A hex escape takes in every hex digit after it, so the literal is broken after \x1A; unbroken,
  // the b would join the number. The NUL case passes its length, 4, because a bare literal would
  // end at the zero byte.
  const std::vector<TextLineCase> cases = {
      {"LF and CR LF both end a line", "abc\r\nnext\n", {u"abc", u"next"}},
      {"a lone carriage return is dropped", "a\rb\r\n", {u"ab"}},
      {"blanks stay at both ends", " help \n", {u" help "}},
      {"an empty line is empty text", "\nx\n", {u"", u"x"}},
      {"a last line without line end", "last", {u"last", u""}},
      {"Ctrl+Z ends the read; the next one starts after it",
       "a\x1A"
       "b\n",
       {u"a", u"b"}},
      {"each invalid byte becomes U+FFFD", "\xFF\xFEok\n", {u"\uFFFD\uFFFDok"}},
      {"a cut-off character is invalid", "\xD0\n", {u"\uFFFD"}},
      {"NUL is text like any other character",
       std::string("a\0b\n", 4),
       {std::u16string(u"a\0b", 3)}},
      {"Cyrillic is decoded", "Да\n", {u"Да"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestConsole console({c.input});
    for (const auto& expected : c.lines) EXPECT_EQ(console.dialogue.ReadTextLine(), expected);
  }
}

TEST(ReadTextLine, HandlesLinesLongerThanTheInputBlock) {
  // The second line matters as much as the long one: it shows that no character was lost or left
  // over where the long line was put together from several reads.
  const std::string longLine(200'000, 'x');
  TestConsole console({longLine + "\nnext\n"});
  EXPECT_EQ(console.dialogue.ReadTextLine(), std::u16string(200'000, u'x'));
  EXPECT_EQ(console.dialogue.ReadTextLine(), u"next");
}

struct NameCase {
  const char* what;
  std::string input;
  std::string name;  // CP1251 bytes
};

// The limit counts converted bytes, not typed ones. Sixty Ж are 120 bytes in UTF-8 and 60 in
// CP1251, of which 50 stay; a limit on the raw input would leave only 25 letters. The replacement
// is per character as well: 日本 is six bytes but gives two question marks.
TEST(ReadNameLine, KeepsAtMostFiftyBytesInTheEightBitEncoding) {
  std::string sixty_zhe;
  for (int i = 0; i < 60; ++i) sixty_zhe += "Ж";
  const std::vector<NameCase> cases = {
      {"Cyrillic is converted", kMoskvaUtf8 + "\n", kMoskva1251},
      {"sixty characters give the first fifty", sixty_zhe + "\n", std::string(50, '\xC6')},
      {"an empty line is an empty name", "\n", ""},
      {"carriage returns are dropped", "Мо\rсква\r\n", kMoskva1251},
      {"characters the encoding lacks become ?", "日本\n", "??"},
      {"invalid bytes become ? each",
       "a\xFF\xFE"
       "b\n",
       "a??b"},
      {"blanks are kept", " a \n", " a "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The extra line shows that a name read uses up its whole line, including the characters
    // beyond the limit; otherwise the next read would return the last ten Ж.
    TestConsole console({c.input + "next\n"});
    EXPECT_EQ(console.dialogue.ReadNameLine(kNameRoom), c.name);
    EXPECT_EQ(console.dialogue.ReadTextLine(), u"next") << "the rest of the line is discarded";
  }
}

TEST(ReadNameLine, TakesBytesUnchangedWhenTheConsoleUsesTheNameEncoding) {
  // 0x98 has no character in CP1251, yet it is a byte the user typed.
  TestConsole console({"\x98\xCC\xEE" + std::string(60, 'a') + "\n"}, false,
                      {"CP1251", "CP1251", "CP1251"});
  // Three leading bytes and 47 of the 60 letters make up the 50. A detour through Unicode could
  // not keep 0x98, so equal encodings must bypass the conversion.
  EXPECT_EQ(console.dialogue.ReadNameLine(kNameRoom), "\x98\xCC\xEE" + std::string(47, 'a'));
}

TEST(Dialogue, NameRoundTripsThroughTheConsole) {
  TestConsole console({kMoskvaUtf8 + "\n"});
  const std::string name = console.dialogue.ReadNameLine(kNameRoom);
  console.dialogue.WriteTextLine(AnsiText{name});
  // This console is not a terminal, so the line is still held back and bytes() would lack it
  // without the flush.
  console.dialogue.FlushOutput();
  EXPECT_EQ(console.output.bytes(), kMoskvaUtf8 + "\r\n");
}

TEST(Dialogue, EndOfAPipeGivesEmptyTextAtOnceForEver) {
  TestConsole console({"only\n"});
  EXPECT_EQ(console.dialogue.ReadTextLine(), u"only");
  // Having taken the last line is not yet the end: the dialogue learns of it only when a further
  // read finds nothing.
  EXPECT_FALSE(console.dialogue.InputExhausted());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(console.dialogue.ReadTextLine(), u"");
    EXPECT_EQ(console.dialogue.ReadNameLine(kNameRoom), "");
  }
  EXPECT_TRUE(console.dialogue.InputExhausted());
  // The first read brings "only\n" and the second finds the end; the other five calls in the loop
  // must be answered without asking the source.
  EXPECT_EQ(console.input.reads(), 2) << "a pipe at its end is not asked again";
}

TEST(Dialogue, TerminalGoesOnAfterTheEndOfInputKey) {
  // The empty piece is the user pressing the end-of-input key.
  TestConsole console({"a\n", "", "b\n", "", "c\n"}, true);
  // The calls match the five pieces one to one. An end-of-input key gives one empty answer, to a
  // text read or a name read alike, and the next call asks the terminal again.
  EXPECT_EQ(console.dialogue.ReadTextLine(), u"a");
  EXPECT_EQ(console.dialogue.ReadTextLine(), u"");
  EXPECT_EQ(console.dialogue.ReadTextLine(), u"b");
  EXPECT_EQ(console.dialogue.ReadNameLine(kNameRoom), "");
  EXPECT_EQ(console.dialogue.ReadNameLine(kNameRoom), "c");
  EXPECT_FALSE(console.dialogue.InputExhausted());
  EXPECT_EQ(console.output.bytes(), "\r\n\r\n") << "a line end for each key press";
}

TEST(Dialogue, WritesItemsInTheOutputEncodingWithCrLf) {
  TestConsole console({}, true);
  // The std::uint16_t must come out as the number 65535, not as a UTF-16 character, and the 0
  // below as a digit.
  console.dialogue.WriteTextLine(u"Код: ", std::uint16_t{65535}, u" ", -7, u" ",
                                 AnsiText{kMoskva1251});
  console.dialogue.WritePrompt(u"> ", 0);
  EXPECT_EQ(console.output.bytes(), "Код: 65535 -7 " + kMoskvaUtf8 + "\r\n> 0");
}

TEST(Dialogue, ReplacesCharactersTheOutputEncodingLacks) {
  TestConsole console({}, true, {"UTF-8", "KOI8-R", "CP1251"});
  // The euro sign arrives twice, as Unicode text and as a name byte, and KOI8-R lacks it: both
  // paths must give one question mark each. It does have ё, as 0xA3.
  console.dialogue.WriteTextLine(u"ё€", AnsiText{"\x88"});  // 0x88 is the euro sign in CP1251
  EXPECT_EQ(console.output.bytes(), "\xA3??\r\n");
}

TEST(Dialogue, WritesNameBytesUnchangedToAStreamInTheNameEncoding) {
  TestConsole console({}, false, {"CP1251", "CP1251", "CP1251"});
  console.dialogue.WriteTextLine(u"Имя ", AnsiText{"\x98\xCC"});
  EXPECT_EQ(console.Written(), "\xC8\xEC\xFF \x98\xCC\r\n");
}

// A name can come from a file made anywhere. On a terminal its control
// characters would drive the terminal, so each shows as "?"; a pipe or a file
// gets every byte.
TEST(Dialogue, ShowsControlCharactersOfNamesAsQuestionMarksOnATerminalOnly) {
  // ESC ] 0 ; t BEL sets a terminal's title and ESC [ 2 J clears its screen; DEL stands alone at
  // the end. Only the control bytes are replaced, so the printable rest of each sequence stays
  // readable.
  const std::string escapes = "\x1B]0;t\x07|\x1B[2J|\x7F";
  struct ShownNameCase {
    const char* what;
    Dialogue::Encodings encodings;
    std::string name;
    std::string on_terminal;  // elsewhere the name is written as the converters make it
  };
  // What counts as a control character depends on the names' encoding. In UTF-8 the pair C2 9B is
  // the one character U+009B and gives a single question mark, while the 0x96 inside D0 96 is part
  // of Ж and must survive.
  const std::vector<ShownNameCase> cases = {
      {"C0 and DEL, names in CP1251",
       {"UTF-8", "UTF-8", "CP1251"},
       escapes + "\xCC",
       "?]0;t?|?[2J|?М"},
      {"C0 and DEL, output in the names' encoding",
       {"CP1251", "CP1251", "CP1251"},
       escapes + "\xCC",
       "?]0;t?|?[2J|?\xCC"},
      {"C1, names in Latin-1",
       {"UTF-8", "UTF-8", "ISO-8859-1"},
       "\x9B"
       "2J\x85\xE9",
       "?2J?é"},
      {"C1, names in UTF-8",
       {"UTF-8", "UTF-8", "UTF-8"},
       "\xC2\x9B"
       "2J\x1B\xD0\x96",
       "?2J?Ж"},
  };
  for (const ShownNameCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestConsole terminal({}, true, c.encodings);
    terminal.dialogue.WritePrompt(AnsiText{c.name});
    EXPECT_EQ(terminal.Written(), c.on_terminal);
    TestConsole pipe({}, false, c.encodings);
    pipe.dialogue.WritePrompt(AnsiText{c.name});
    const platform::TextCodec ansi(c.encodings.ansi);
    EXPECT_EQ(pipe.Written(), platform::TextCodec(c.encodings.output).Encode(ansi.Decode(c.name)));
  }
}

// Names are written byte by byte from a table; every byte must come out as the
// two conversions, 8-bit to Unicode to the console's encoding, make it.
TEST(Dialogue, WritesEveryNameByteAsTheConvertersDo) {
  std::string every_byte;
  // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
  // loop. Byte 0 comes first, so a writer that stopped at NUL would write nothing.
  for (int byte = 0; byte < 256; ++byte) every_byte.push_back(static_cast<char>(byte));
  for (const char* output : {"UTF-8", "KOI8-R", "CP866"}) {
    SCOPED_TRACE(output);
    TestConsole console({}, false, {"UTF-8", output, "CP1251"});
    console.dialogue.WritePrompt(AnsiText{every_byte}, AnsiText{every_byte});
    const platform::TextCodec ansi("CP1251");
    const std::string once = platform::TextCodec(output).Encode(ansi.Decode(every_byte));
    EXPECT_EQ(console.Written(), once + once);
  }
}

TEST(Dialogue, WritesPreparedTextsAsTheTextsThemselves) {
  TestConsole console({}, false, {"UTF-8", "KOI8-R", "CP1251"});
  const PreparedText label = console.dialogue.Prepare(u"Тел.код: ");
  console.dialogue.WriteTextLine(label, 7);
  console.dialogue.WriteTextLine(u"Тел.код: ", 7);
  // Comparing with literal bytes, not just one line with the other, also catches a mistake that
  // both ways of writing share.
  const std::string koi8r = "\xF4\xC5\xCC.\xCB\xCF\xC4: 7\r\n";  // "Тел.код: 7"
  EXPECT_EQ(console.Written(), koi8r + koi8r);
}

TEST(Dialogue, TerminalSeesEveryWriteAtOnce) {
  TestConsole console({}, true);
  console.dialogue.WritePrompt(u">");
  EXPECT_EQ(console.output.bytes(), ">");
  console.dialogue.WriteTextLine();
  EXPECT_EQ(console.output.bytes(), ">\r\n");
}

TEST(Dialogue, RedirectedOutputIsWrittenBeforeWaitingForInput) {
  TestConsole console({"answer\n"});
  console.dialogue.WritePrompt(u"Вопрос: ");
  EXPECT_EQ(console.output.bytes(), "") << "collected, not written yet";
  console.dialogue.ReadTextLine();
  EXPECT_EQ(console.output.bytes(), "Вопрос: ");
  console.dialogue.WriteTextLine(u"a");
  console.dialogue.WriteTextLine(u"b");
  console.dialogue.FlushOutput();
  EXPECT_EQ(console.output.bytes(), "Вопрос: a\r\nb\r\n");
  // One write comes from the read, which sends the prompt out first, and one from the flush, which
  // sends both lines together.
  EXPECT_EQ(console.output.writes(), 2);
}

TEST(Dialogue, FailedWriteRaisesTheSystemCodeAndDropsTheOutput) {
  TestConsole console({}, true);
  console.output.FailWith(EPIPE);
  EXPECT_THAT([&] { console.dialogue.WriteTextLine(u"lost"); },
              ThrowsMessage<EInOutError>("I/O error 32"));
  EXPECT_NO_THROW(console.dialogue.FlushOutput()) << "nothing is left to write";
}

TEST(Dialogue, FailedWriteBeforeAReadIsReportedByTheRead) {
  TestConsole console({"x\n"});
  console.dialogue.WritePrompt(u">");
  console.output.FailWith(ENOSPC);
  EXPECT_THAT([&] { console.dialogue.ReadTextLine(); }, ThrowsMessage<EInOutError>("I/O error 28"));
  // The read takes its line before it raises the error, so "x" is gone and the next call meets the
  // end of the input.
  EXPECT_EQ(console.dialogue.ReadTextLine(), u"") << "the answer line was consumed";
}

TEST(Dialogue, FailedReadRaisesOnceThenTheStatusIsClear) {
  // The source and the sink are declared before the dialogue, so they are destroyed after it.
  MemorySource input = MemorySource::Failing(EISDIR);
  MemorySink output;
  Dialogue dialogue(input, output, {"UTF-8", "UTF-8", "CP1251"});
  EXPECT_THAT([&] { dialogue.ReadTextLine(); }, ThrowsMessage<EInOutError>("I/O error 21"));
  EXPECT_NO_THROW(dialogue.FlushOutput()) << "the failure is no longer pending";
  EXPECT_FALSE(dialogue.InputExhausted()) << "a failure is not the end of the input";
}

// The line that says why a file failed goes to its own sink in its own
// encoding; a name made to retitle a terminal is shown harmless there, and
// a failing sink takes nothing from the dialogue.
TEST(Dialogue, SaysWhyOnItsDiagnosticsSink) {
  struct Case {
    const char* what;
    bool terminal;
    std::string written;
  };
  // The console is a pipe in both cases, so only the terminal flag of the diagnostics sink can
  // decide whether ESC and BEL are replaced.
  const std::vector<Case> cases = {
      {"a pipe gets every byte", false,
       "tarvila: \x1B]2;x\x07\xF2\xE2\xE5\xF0\xFC: \xED\xE5\xF2\r\n"},
      {"a terminal sees no control character", true,
       "tarvila: ?]2;x?\xF2\xE2\xE5\xF0\xFC: \xED\xE5\xF2\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemorySink errors(c.terminal);
    const Diagnostics diagnostics(errors, "CP1251", u"\r\n");
    TestConsole console({}, false, {"UTF-8", "UTF-8", "CP1251"}, {.diagnostics = &diagnostics});
    console.dialogue.WriteDiagnostic(u"\x1B]2;x\aтверь", u"нет");
    EXPECT_EQ(errors.bytes(), c.written);
    EXPECT_EQ(console.Written(), "");
  }
  MemorySink failing;
  failing.FailWith(EIO);
  const Diagnostics diagnostics(failing, "UTF-8", u"\n");
  TestConsole console({}, false, {"UTF-8", "UTF-8", "CP1251"}, {.diagnostics = &diagnostics});
  // An exception here would fail the test: a diagnostic that cannot be written is dropped, and the
  // next ordinary line goes out as usual.
  console.dialogue.WriteDiagnostic(u"City.dat", u"нет");
  console.dialogue.WriteTextLine(u"дальше");
  EXPECT_EQ(console.Written(), "дальше\r\n");
}

}  // namespace
}  // namespace tarvila::test
