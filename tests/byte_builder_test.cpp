// The builder that quick listings write into: a write may copy more bytes
// than it keeps, and may need more room than is left; the bytes kept are
// exactly the ones meant, however small the room it started with.
#include "console/byte_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace tarvila::test {
namespace {

// One write: `copied` bytes copied at the cursor, of which `kept` are kept.
struct Write {
  std::string copied;
  std::size_t kept;
};

TEST(ByteBuilder, KeepsWhatEachWriteMeantWhereverItGrows) {
  const std::vector<Write> writes = {
      {"abcdefg", 3},  // a name's character: seven bytes copied, three kept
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

// The quick writes copy whole pieces into the room they asked for and keep
// part of it: keeping more than that room means bytes past it were kept
// unwritten, or written past the buffer.
TEST(ByteBuilderDeathTest, AssertsThatAWriteKeepsNoMoreThanItsRoom) {
#ifdef NDEBUG
  GTEST_SKIP() << "assertions are off in this build (NDEBUG); the sanitizer build checks them";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* what;
    std::function<void(ByteBuilder::Cursor&)> write;
  };
  const Case cases[] = {
      {"a byte more than the room",
       [](ByteBuilder::Cursor& cursor) {
         cursor.Room(3);
         cursor.Advance(4);
       }},
      {"to a byte past the room",
       [](ByteBuilder::Cursor& cursor) {
         char* at = cursor.Room(3);
         cursor.AdvanceTo(at + 4);
       }},
      {"back before the cursor",
       [](ByteBuilder::Cursor& cursor) {
         cursor.Append("ab");
         char* at = cursor.Room(3);
         cursor.AdvanceTo(at - 1);
       }},
      {"the room kept twice",
       [](ByteBuilder::Cursor& cursor) {
         cursor.Room(3);
         cursor.Advance(2);
         cursor.Advance(2);
       }},
      {"no room asked for", [](ByteBuilder::Cursor& cursor) { cursor.Advance(1); }},
      {"after an append, which uses up its room",
       [](ByteBuilder::Cursor& cursor) {
         cursor.Append("abc");
         cursor.Advance(1);
       }},
      // The buffer has grown to a hundred bytes, the last room is one: the
      // check is against the room, not the buffer.
      {"past a room smaller than the buffer",
       [](ByteBuilder::Cursor& cursor) {
         cursor.Room(100);
         cursor.Room(1);
         cursor.Advance(2);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ByteBuilder builder(16);
    ByteBuilder::Cursor cursor = builder.Start();
    EXPECT_DEATH(c.write(cursor), "kept more than its room");
  }
#endif
}

}  // namespace
}  // namespace tarvila::test
