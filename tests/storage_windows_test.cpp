// The database file and the export on Windows files: what other programs and
// the read-only mark do to them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "city_fixtures.h"
#include "scratch_directory.h"
#include "storage/database_file.h"
#include "storage/text_export.h"
#include "test_files.h"

namespace tarvila::test {
namespace {

using ::testing::ThrowsMessage;

std::wstring Wide(const std::string& ascii_path) {
  return std::wstring(ascii_path.begin(), ascii_path.end());
}

// Another program's handle on a file, shared as `sharing` allows.
class OtherProgram {
 public:
  OtherProgram(const std::string& path, DWORD access, DWORD sharing)
      : handle_(CreateFileW(Wide(path).c_str(), access, sharing, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~OtherProgram() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  bool Holds() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

Cities Sample() {
  return ListOf({City("\xD2\xE2\xE5\xF0\xFC", 65535, -1135, -424, 152.5),
                 City(std::string(50, '\xC0'), 0, 0, std::numeric_limits<std::int32_t>::max(),
                      std::bit_cast<double>(std::uint64_t{0xFFF4'0000'0000'1234}))});
}

// Refused by the program itself too, where the system would let the
// superuser write it (wine as root).
TEST(WindowsStorage, ARefusedFileStaysAsItWas) {
  const ScratchDirectory scratch;
  const std::string path = scratch / "City.dat";
  WriteFile(path, "old");
  ASSERT_TRUE(SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_THAT([&] { LoadCities(TestFileSystem(), TypedPath(path)); },
              ThrowsMessage<EInOutError>("File access denied"));
  EXPECT_THAT([&] { SaveCities(TestFileSystem(), TypedPath(path), Sample()); },
              ThrowsMessage<EInOutError>("File access denied"));
  EXPECT_THAT([&] { ExportToFile(TestFileSystem(), TypedPath(path), "CP1251", Sample(), u','); },
              ThrowsMessage<EInOutError>("File access denied"));
  EXPECT_EQ(ReadFile(path), "old");
  EXPECT_EQ(scratch.Entries(), std::vector<std::string>{"City.dat"});
}

TEST(WindowsStorage, LoadsADatabaseAnotherProgramWrites) {
  const ScratchDirectory scratch;
  const std::string path = scratch / "City.dat";
  SaveCities(TestFileSystem(), TypedPath(path), Sample());
  const OtherProgram writer(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_TRUE(writer.Holds());
  EXPECT_EQ(Contents(LoadCities(TestFileSystem(), TypedPath(path))), Contents(Sample()));
}

// The system refuses to move a new file into the place of one another program
// has open; a program that lets others write is written over in place.
TEST(WindowsStorage, ASaveWhileAnotherProgramHoldsTheDatabaseWritesItInPlace) {
  const ScratchDirectory scratch;
  const std::string path = scratch / "City.dat";
  SaveCities(TestFileSystem(), TypedPath(path), Sample());
  {
    const OtherProgram reader(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(reader.Holds());
    SaveCities(TestFileSystem(), TypedPath(path), ListOf({City("new")}));
    EXPECT_EQ(scratch.Entries(), std::vector<std::string>{"City.dat"});
  }
  EXPECT_EQ(Contents(LoadCities(TestFileSystem(), TypedPath(path))),
            Contents(ListOf({City("new")})));
}

// One that lets others only read keeps its content: the old database stays whole.
TEST(WindowsStorage, ASaveWhileAnotherProgramForbidsWritingKeepsTheOldDatabase) {
  const ScratchDirectory scratch;
  const std::string path = scratch / "City.dat";
  SaveCities(TestFileSystem(), TypedPath(path), Sample());
  const std::string saved = *ReadFile(path);
  const OtherProgram reader(path, GENERIC_READ, FILE_SHARE_READ);
  ASSERT_TRUE(reader.Holds());
  EXPECT_THROW(SaveCities(TestFileSystem(), TypedPath(path), Cities()), EInOutError);
  EXPECT_EQ(ReadFile(path), saved);
  EXPECT_EQ(scratch.Entries(), std::vector<std::string>{"City.dat"});
}

TEST(WindowsStorage, AReportCannotReplaceAFileAnotherProgramWrites) {
  const ScratchDirectory scratch;
  const std::string path = scratch / "report.txt";
  WriteFile(path, "theirs");
  const OtherProgram writer(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_TRUE(writer.Holds());
  // The report lets others read only, which the writer's handle already defies.
  EXPECT_THAT([&] { ExportToFile(TestFileSystem(), TypedPath(path), "CP1251", Sample(), u','); },
              ThrowsMessage<EInOutError>("I/O error 32"));
  EXPECT_EQ(ReadFile(path), "theirs");
}

}  // namespace
}  // namespace tarvila::test
