// A line editor's lines read as bytes, as a CSV typed at the terminal is.
#include "platform/edited_lines.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory_streams.h"

namespace tarvila::test {
namespace {

using Kind = platform::LineAnswer::Kind;

// Everything until the first read that gives no byte, `capacity` bytes at a
// time, and that read's error.
std::pair<std::string, int> ReadUntilNoByte(platform::ByteSource& source, std::size_t capacity) {
  std::string bytes(capacity, '\0');
  std::string read;
  for (;;) {
    const platform::ByteSource::ReadResult result = source.Read(bytes.data(), capacity);
    if (result.count == 0) return {read, result.error};
    read.append(bytes, 0, result.count);
  }
}

TEST(EditedLines, GiveEachLineWholeInPiecesAndEndAtADroppedLineOrTheEndKey) {
  struct Case {
    const char* what;
    std::vector<platform::LineAnswer> answers;
    std::string read;  // up to the first read without a byte
    int error;
  };
  const Case cases[] = {
      {"lines, then the end-of-input key",
       {{.kind = Kind::kLine, .text = "name,year\n"},
        {.kind = Kind::kLine, .text = "Тверь,1135\n"},
        {.kind = Kind::kEnd}},
       "name,year\nТверь,1135\n",
       0},
      {"a line dropped with the interrupt key ends the input",
       {{.kind = Kind::kLine, .text = "name\n"}, {.kind = Kind::kDropped}},
       "name\n",
       0},
      {"a failure",
       {{.kind = Kind::kLine, .text = "name\n"}, {.kind = Kind::kError, .error = EIO}},
       "name\n",
       EIO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryLineEditor editor(c.answers);
    platform::EditedLines lines(editor, {.dropped_line_mark = "^C"});
    EXPECT_TRUE(lines.IsTerminal());
    EXPECT_EQ(ReadUntilNoByte(lines, 3), std::make_pair(c.read, c.error));
    // Each line is asked for with the texts and no prompt, as no question
    // stands before it.
    ASSERT_EQ(editor.requests.size(), c.answers.size());
    for (const platform::LineRequest& request : editor.requests) {
      EXPECT_EQ(request.prompt, "");
      EXPECT_FALSE(request.command);
      EXPECT_EQ(request.texts.dropped_line_mark, "^C");
    }
  }
}

}  // namespace
}  // namespace tarvila::test
