// Number answers read through the dialogue: the token is taken from the
// console, its line is consumed, and a bad answer is reported after that.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/numbers.h"
#include "test_console.h"

namespace tarvila::test {
namespace {

using ::testing::ThrowsMessage;

// The value alone can't show how far a read got into the input, so each case also names the line
// left behind it.
struct IntegerReadCase {
  const char* what;
  std::string input;
  std::int32_t value;
  std::u16string next_line;  // what the following read finds
};

TEST(ReadIntegerLine, TakesOneTokenAndDiscardsTheRestOfItsLine) {
  // In the 32-character case the token is 32 zeros, so the value is 0; the 33rd zero and the 5 go
  // with the rest of the line. In the Ctrl+Z case the literal is split because "\x1A9" would be
  // read as one longer hex escape. There the 9 stays unread and becomes the next line.
  const std::vector<IntegerReadCase> cases = {
      {"blanks around the number", "  42  \nnext\n", 42, u"next"},
      {"empty and blank lines before the number", "\n \t\r\n7\nnext\n", 7, u"next"},
      {"words after a blank are discarded", "12 abc\nnext\n", 12, u"next"},
      {"only the first 32 characters form the token", std::string(33, '0') + "5\nnext\n", 0,
       u"next"},
      {"a line without line end", "-5", -5, u""},
      {"the end of the input reads 0", "", 0, u""},
      {"Ctrl+Z before the number is the end of the input",
       "  \x1A"
       "9\n",
       0, u"9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestConsole console({c.input});
    EXPECT_EQ(ReadIntegerLine(console.dialogue), c.value);
    // Flushed first, so that text still held by the dialogue would show up in the sink.
    console.dialogue.FlushOutput();
    EXPECT_EQ(console.output.bytes(), "") << "nothing is written while waiting";
    EXPECT_EQ(console.dialogue.ReadTextLine(), c.next_line);
  }
}

TEST(ReadIntegerLine, RejectsABadTokenAfterConsumingItsLine) {
  // Each token is followed by a blank and another word, so finding "next" afterwards shows that
  // the whole line was taken before the throw, not just the token.
  for (const std::string bad : {"12abc", "1.5", "$", "+-1", "Дa", "\xFF"}) {
    SCOPED_TRACE(bad);
    TestConsole console({bad + " more\nnext\n"});
    EXPECT_THAT([&] { ReadIntegerLine(console.dialogue); },
                ThrowsMessage<EInOutError>("Invalid numeric input"));
    EXPECT_EQ(console.dialogue.ReadTextLine(), u"next");
  }
}

// The end of the input is no one-time event: the source keeps reporting it, and integer and real
// reads alike keep giving 0.
TEST(ReadIntegerLine, EndOfAPipeReadsZeroEveryTime) {
  TestConsole console({"1\n"});
  EXPECT_EQ(ReadIntegerLine(console.dialogue), 1);
  EXPECT_EQ(ReadIntegerLine(console.dialogue), 0);
  EXPECT_EQ(ReadIntegerLine(console.dialogue), 0);
  EXPECT_DOUBLE_EQ(ReadRealLine(console.dialogue), 0.0);
}

// A bad answer is one a command goes on from; a failing input is not, even
// where the system's number for the failure is the one the messages give a
// bad answer (106: EISCONN on Linux, ERROR_SEM_USER_LIMIT on Windows).
TEST(ReadIntegerAnswer, GivesNothingForABadAnswerAndRaisesAFailedRead) {
  // The line of "abc" is consumed, so the third read meets the end. That gives 0, not nullopt: a
  // caller can't tell the end from a typed 0.
  TestConsole console({"12\nabc\n"});
  EXPECT_EQ(ReadIntegerAnswer(console.dialogue), 12);
  EXPECT_EQ(ReadIntegerAnswer(console.dialogue), std::nullopt);
  EXPECT_EQ(ReadIntegerAnswer(console.dialogue), 0) << "end of input";

  constexpr int kSameNumberAsABadAnswer = 106;
  MemorySource failing = MemorySource::Failing(kSameNumberAsABadAnswer);
  MemorySink output;
  Dialogue dialogue(failing, output, {"UTF-8", "UTF-8", "CP1251"});
  // Both failures are EInOutError, so the message is what tells this one from "Invalid numeric
  // input".
  EXPECT_THAT([&] { ReadIntegerAnswer(dialogue); }, ThrowsMessage<EInOutError>("I/O error 106"));
}

TEST(ReadRealLine, ReadsTheTokenByTheRealGrammar) {
  // The rest after "-.5" is dropped, "." has no digits and reads as 0, and the last read skips the
  // blank line and reaches the end.
  TestConsole console({"1.5\n-.5 x\n.\n1E-2\n\n"});
  EXPECT_EQ(ReadRealLine(console.dialogue), 1.5);
  EXPECT_EQ(ReadRealLine(console.dialogue), -0.5);
  EXPECT_EQ(ReadRealLine(console.dialogue), 0.0);
  EXPECT_EQ(ReadRealLine(console.dialogue), 0.01);
  EXPECT_EQ(ReadRealLine(console.dialogue), 0.0) << "end of input";
}

TEST(ReadRealLine, RejectsACommaAfterConsumingItsLine) {
  TestConsole console({"1,5\nnext\n"});
  EXPECT_THAT([&] { ReadRealLine(console.dialogue); },
              ThrowsMessage<EInOutError>("Invalid numeric input"));
  EXPECT_EQ(console.dialogue.ReadTextLine(), u"next");
}

TEST(ReadRealLine, TooLargeRaisesAtOnceAndLeavesTheLineEnd) {
  // 1e400 is beyond the largest double, about 1.8e308. Unlike a bad token, it leaves its line
  // unfinished, so a caller that goes on first reads an empty line and then "exit".
  TestConsole console({"1e400\nexit\n"});
  EXPECT_THAT([&] { ReadRealLine(console.dialogue); },
              ThrowsMessage<EOverflow>("Floating point overflow"));
  EXPECT_EQ(console.dialogue.ReadTextLine(), u"") << "the line end of the answer";
  EXPECT_EQ(console.dialogue.ReadTextLine(), u"exit");
}

TEST(ReadRealLine, TooLargeLeavesTheRestOfItsLine) {
  // The blanks before the number are consumed with it, while the one after it stays, hence " rest"
  // with its leading blank.
  TestConsole console({"  -1e400 rest\n"});
  EXPECT_THROW(ReadRealLine(console.dialogue), EOverflow);
  EXPECT_EQ(console.dialogue.ReadTextLine(), u" rest");
}

}  // namespace
}  // namespace tarvila::test
