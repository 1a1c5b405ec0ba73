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

}  // namespace
}  // namespace tarvila::test
