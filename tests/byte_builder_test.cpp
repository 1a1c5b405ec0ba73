// The builder that quick listings write into: a write may copy more bytes
// than it keeps, and may need more room than is left; the bytes kept are
// exactly the ones meant, however small the room it started with.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/byte_builder.h"

namespace tarvila::test {
namespace {

// One write: `copied` bytes copied at the cursor, of which `kept` are kept.
struct Write {
  std::string copied;
  std::size_t kept;
};

TEST(ByteBuilder, KeepsWhatEachWriteMeantWhereverItGrows) {
  const std::vector<Write> writes = {
      {"abcdefg", 3},        // a name's character: seven bytes copied, three kept
      {std::string(64, 'x'), 64},
      {"12345678901234567890123", 5},
      {"", 0},
      {"\r\n\0\0\0\0\0", 2},
  };
  std::string meant;
  for (const Write& write : writes) meant += write.copied.substr(0, write.kept);
  for (const std::size_t capacity : {0, 1, 7, 64, 100, 4096}) {
    SCOPED_TRACE(capacity);
    ByteBuilder builder(capacity);
    ByteBuilder::Cursor cursor = builder.Start();
    for (const Write& write : writes) {
      std::memcpy(cursor.Room(write.copied.size()), write.copied.data(), write.copied.size());
      cursor.Advance(write.kept);
    }
    cursor.Append("end");
    EXPECT_EQ(builder.Built(cursor), meant + "end");
    cursor = builder.Start();
    cursor.Append("again");
    EXPECT_EQ(builder.Built(cursor), "again");
  }
}

// Collecting: what is kept stays whole while the buffer grows under a
// cursor built on after it, what that cursor builds counts only once kept,
// and dropping the first bytes keeps the rest, as a writer writing out
// all but an unfinished line does.
TEST(ByteBuilder, KeepsCollectedBytesWhileBuildingOnAndDropping) {
  for (const std::size_t capacity : {0, 1, 5, 4096}) {
    SCOPED_TRACE(capacity);
    ByteBuilder builder(capacity);
    builder.Append("prompt> ");
    ByteBuilder::Cursor cursor = builder.End();
    std::memcpy(cursor.Room(64), std::string(64, 'x').data(), 64);
    cursor.Advance(3);
    EXPECT_EQ(builder.Kept(), "prompt> ");  // built, not kept yet
    builder.Keep(cursor);
    EXPECT_EQ(builder.Kept(), "prompt> xxx");
    cursor = builder.End();
    cursor.Append("\r\nnext");
    builder.Keep(cursor);
    builder.Drop(std::string_view("prompt> xxx\r\n").size());
    EXPECT_EQ(builder.Kept(), "next");
    builder.Append(std::string(5000, 'y'));
    builder.Drop(builder.Kept().size());
    EXPECT_EQ(builder.Kept(), "");
    builder.Append("again");
    EXPECT_EQ(builder.Kept(), "again");
  }
}

}  // namespace
}  // namespace tarvila::test
