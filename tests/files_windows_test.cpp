// The Windows files: what the system refuses, what other programs may do
// while a file is open, and replacing a file as a whole.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "scratch_directory.h"
#include "test_files.h"

namespace tarvila::platform {
namespace {

using test::ReadFile;
using test::ScratchDirectory;
using test::TestFileSystem;
using test::TypedPath;
using test::WriteFile;

std::wstring Wide(const std::string& ascii_path) {
  return std::wstring(ascii_path.begin(), ascii_path.end());
}

void MarkReadOnly(const std::string& path) {
  ASSERT_TRUE(SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_READONLY));
}

// What another program's open of `path` with this access reports: 0 when it
// is let in. It shares everything, so only the program's own sharing counts.
DWORD OtherProgramOpens(const std::string& path, DWORD access) {
  const HANDLE handle = CreateFileW(Wide(path).c_str(), access,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return GetLastError();
  CloseHandle(handle);
  return 0;
}

TEST(WindowsFiles, RefuseWhatMayNotBeWritten) {
  const ScratchDirectory scratch;
  WriteFile(scratch / "kept.dat", "kept");
  MarkReadOnly(scratch / "kept.dat");
  std::filesystem::create_directory(scratch / "folder");
  struct Case {
    const char* what;
    std::u16string path;
    int error;
  };
  const std::vector<Case> cases = {
      {"a read-only file", TypedPath(scratch / "kept.dat"), ERROR_ACCESS_DENIED},
      {"a folder", TypedPath(scratch / "folder"), ERROR_ACCESS_DENIED},
      {"a missing folder", TypedPath(scratch / "none/City.dat"), ERROR_PATH_NOT_FOUND},
      {"a NUL in the name", TypedPath(scratch / "kept.dat") + u'\0', ERROR_INVALID_NAME},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TestFileSystem().OpenForUpdate(c.path).error, c.error);
    EXPECT_EQ(TestFileSystem().OpenForWriting(c.path).error, c.error);
    EXPECT_EQ(TestFileSystem().FindSavePlace(c.path).error, c.error);
  }
  EXPECT_EQ(TestFileSystem().OpenForUpdate(TypedPath(scratch / "none.dat")).error,
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(ReadFile(scratch / "kept.dat"), "kept");
  EXPECT_EQ(scratch.Entries(), (std::vector<std::string>{"folder", "kept.dat"}));
}

TEST(WindowsFiles, TheDatabaseMayBeReadAndWrittenByOthersWhileOpen) {
  const ScratchDirectory scratch;
  WriteFile(scratch / "City.dat", "old");
  const Opened<File> opened = TestFileSystem().OpenForUpdate(TypedPath(scratch / "City.dat"));
  ASSERT_EQ(opened.error, 0);
  EXPECT_EQ(OtherProgramOpens(scratch / "City.dat", GENERIC_READ | GENERIC_WRITE), 0u);
  EXPECT_EQ(opened.handle->Close(), 0);
}

TEST(WindowsFiles, AReportMayBeReadButNotWrittenByOthersWhileOpen) {
  const ScratchDirectory scratch;
  WriteFile(scratch / "report.txt", "old report");
  const Opened<File> opened = TestFileSystem().OpenForWriting(TypedPath(scratch / "report.txt"));
  ASSERT_EQ(opened.error, 0);
  EXPECT_EQ(OtherProgramOpens(scratch / "report.txt", GENERIC_READ), 0u);
  EXPECT_EQ(OtherProgramOpens(scratch / "report.txt", GENERIC_WRITE),
            DWORD{ERROR_SHARING_VIOLATION});
  EXPECT_EQ(ReadFile(scratch / "report.txt"), "old report");
  EXPECT_EQ(opened.handle->Truncate(0), 0);
  EXPECT_EQ(opened.handle->Write("new", 3), 0);
  EXPECT_EQ(opened.handle->Close(), 0);
  EXPECT_EQ(ReadFile(scratch / "report.txt"), "new");
}

TEST(WindowsFiles, ATemporaryFileTakesTheFilesPlaceOnlyWhenRenamed) {
  const ScratchDirectory scratch;
  WriteFile(scratch / "City.dat", "old");
  {
    const Opened<SavePlace> dropped =
        TestFileSystem().FindSavePlace(TypedPath(scratch / "City.dat"));
    ASSERT_EQ(dropped.error, 0);
    EXPECT_TRUE(dropped.handle->ByRename());
    const Opened<File> temporary = dropped.handle->CreateTemporary();
    ASSERT_EQ(temporary.error, 0);
    EXPECT_EQ(temporary.handle->Write("lost", 4), 0);
    EXPECT_EQ(temporary.handle->Close(), 0);
  }
  EXPECT_EQ(ReadFile(scratch / "City.dat"), "old");
  EXPECT_EQ(scratch.Entries(), std::vector<std::string>{"City.dat"});

  for (const char* name : {"City.dat", "New.dat"}) {
    SCOPED_TRACE(name);
    const Opened<SavePlace> kept = TestFileSystem().FindSavePlace(TypedPath(scratch / name));
    ASSERT_EQ(kept.error, 0);
    const Opened<File> temporary = kept.handle->CreateTemporary();
    ASSERT_EQ(temporary.error, 0);
    EXPECT_EQ(temporary.handle->Write("new", 3), 0);
    EXPECT_EQ(temporary.handle->Sync(), 0);
    EXPECT_EQ(temporary.handle->Close(), 0);
    EXPECT_EQ(kept.handle->RenameOverTarget(), 0);
    EXPECT_EQ(kept.handle->SyncFolder(), 0);
    EXPECT_EQ(ReadFile(scratch / name), "new");
  }
  EXPECT_EQ(scratch.Entries(), (std::vector<std::string>{"City.dat", "New.dat"}));
}

// Reserving grows the file and moves nothing; cutting makes it as long as asked.
TEST(WindowsFiles, ATargetWrittenInPlaceIsReservedThenCut) {
  const ScratchDirectory scratch;
  WriteFile(scratch / "City.dat", "old content");
  const Opened<SavePlace> place = TestFileSystem().FindSavePlace(TypedPath(scratch / "City.dat"));
  ASSERT_EQ(place.error, 0);
  const Opened<File> target = place.handle->OpenTarget();
  ASSERT_EQ(target.error, 0);
  EXPECT_EQ(target.handle->Reserve(20), 0);
  EXPECT_EQ(target.handle->Write("new", 3), 0);
  EXPECT_EQ(target.handle->Truncate(3), 0);
  EXPECT_EQ(target.handle->Close(), 0);
  EXPECT_EQ(ReadFile(scratch / "City.dat"), "new");
}

TEST(WindowsFiles, ReadsTheWholeFileAndKnowsItsSize) {
  const ScratchDirectory scratch;
  const std::string bytes(100'000, '\xC0');
  WriteFile(scratch / "City.dat", bytes);
  const Opened<File> opened = TestFileSystem().OpenForUpdate(TypedPath(scratch / "City.dat"));
  ASSERT_EQ(opened.error, 0);
  std::uint64_t size = 0;
  EXPECT_EQ(opened.handle->Size(size), 0);
  EXPECT_EQ(size, bytes.size());
  std::string read(bytes.size() + 1, '\0');
  std::size_t done = 0;
  for (;;) {
    const auto [count, error] = opened.handle->Read(read.data() + done, read.size() - done);
    ASSERT_EQ(error, 0);
    if (count == 0) break;
    done += count;
  }
  read.resize(done);
  EXPECT_EQ(read, bytes);
  EXPECT_EQ(opened.handle->Close(), 0);
}

}  // namespace
}  // namespace tarvila::platform
