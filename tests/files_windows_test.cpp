// The Windows files: what the system refuses, what other programs may do
// while a file is open, and replacing a file as a whole.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/file_identity_windows.h"
#include "files/files.h"
#include "scratch_directory.h"
#include "test_files.h"

namespace tarvila::test {
namespace {

// Widens char by char, which is right for ASCII only: a byte from 0x80 up would become some other
// character.
std::wstring Wide(const std::string& ascii_path) {
  return std::wstring(ascii_path.begin(), ascii_path.end());
}

// Call it after the file has its content, since a read-only file cannot be opened for writing. A
// failed ASSERT returns from this helper alone, and the calling test goes on.
void MarkReadOnly(const std::string& path) {
  ASSERT_TRUE(SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_READONLY));
}

// What another program's open of `path` with this access reports: 0 when it
// is let in. It shares everything, so only the program's own sharing counts.
DWORD OtherProgramOpens(const std::string& path, DWORD access) {
  // OPEN_EXISTING keeps the probe from creating a file, and closing the handle at once keeps it
  // from getting in the way of the next open.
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
  // A call that takes a C string would stop at the NUL and reach kept.dat itself, so such a name
  // has to be refused before it gets to the system.
  const std::vector<Case> cases = {
      {"a read-only file", TypedPath(scratch / "kept.dat"), ERROR_ACCESS_DENIED},
      {"a folder", TypedPath(scratch / "folder"), ERROR_ACCESS_DENIED},
      {"a missing folder", TypedPath(scratch / "none/City.dat"), ERROR_PATH_NOT_FOUND},
      {"a NUL in the name", TypedPath(scratch / "kept.dat") + u'\0', ERROR_INVALID_NAME},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The three ways to a file that will be written must report the same error for the same
    // obstacle.
    EXPECT_EQ(TestFileSystem().OpenForUpdate(c.path).error, c.error);
    EXPECT_EQ(TestFileSystem().OpenForWriting(c.path).error, c.error);
    EXPECT_EQ(TestFileSystem().FindSavePlace(c.path).error, c.error);
  }
  // Only OpenForUpdate needs an existing file. OpenForWriting and FindSavePlace accept a new name
  // in an existing folder, as later tests rely on.
  EXPECT_EQ(TestFileSystem().OpenForUpdate(TypedPath(scratch / "none.dat")).error,
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(ReadFile(scratch / "kept.dat"), "kept");
  // No none.dat in the list: the failed update did not create it.
  EXPECT_EQ(scratch.Entries(), (std::vector<std::string>{"folder", "kept.dat"}));
}

// What only reads a file may read one marked read-only.
TEST(WindowsFiles, AReadOnlyFileIsReadWhole) {
  const ScratchDirectory scratch;
  WriteFile(scratch / "kept.dat", "kept");
  MarkReadOnly(scratch / "kept.dat");
  // The file is closed at the end of each round, so the second way of opening does not meet the
  // handle of the first.
  for (const bool to_load : {true, false}) {
    SCOPED_TRACE(to_load ? "to load" : "for reading");
    const std::u16string path = TypedPath(scratch / "kept.dat");
    const files::Opened<files::File> opened =
        to_load ? TestFileSystem().OpenToLoad(path) : TestFileSystem().OpenForReading(path);
    ASSERT_EQ(opened.error, 0);
    char bytes[8] = {};
    // The buffer has room for eight bytes and the file has four, so the count, not the buffer
    // size, says how much was read.
    const platform::ByteSource::ReadResult read = opened.handle->Read(bytes, sizeof bytes);
    EXPECT_EQ(read.error, 0);
    EXPECT_EQ(std::string(bytes, read.count), "kept");
    EXPECT_EQ(opened.handle->Close(), 0);
  }
}

TEST(WindowsFiles, TheDatabaseMayBeReadAndWrittenByOthersWhileOpen) {
  const ScratchDirectory scratch;
  WriteFile(scratch / "City.dat", "old");
  const files::Opened<files::File> opened =
      TestFileSystem().OpenForUpdate(TypedPath(scratch / "City.dat"));
  ASSERT_EQ(opened.error, 0);
  // The other program asks to read and write at once, so sharing only one of the two would already
  // fail here.
  EXPECT_EQ(OtherProgramOpens(scratch / "City.dat", GENERIC_READ | GENERIC_WRITE), 0u);
  EXPECT_EQ(opened.handle->Close(), 0);
}

TEST(WindowsFiles, AReportMayBeReadButNotWrittenByOthersWhileOpen) {
  const ScratchDirectory scratch;
  WriteFile(scratch / "report.txt", "old report");
  const files::Opened<files::File> opened =
      TestFileSystem().OpenForWriting(TypedPath(scratch / "report.txt"));
  ASSERT_EQ(opened.error, 0);
  EXPECT_EQ(OtherProgramOpens(scratch / "report.txt", GENERIC_READ), 0u);
  EXPECT_EQ(OtherProgramOpens(scratch / "report.txt", GENERIC_WRITE),
            DWORD{ERROR_SHARING_VIOLATION});
  // Opening for writing leaves the old content alone, and it is the caller who cuts it.
  EXPECT_EQ(ReadFile(scratch / "report.txt"), "old report");
  // Without the cut, writing three bytes over "old report" would leave "new report".
  EXPECT_EQ(opened.handle->Truncate(0), 0);
  EXPECT_EQ(opened.handle->Write("new", 3), 0);
  EXPECT_EQ(opened.handle->Close(), 0);
  EXPECT_EQ(ReadFile(scratch / "report.txt"), "new");
}

TEST(WindowsFiles, ATemporaryFileTakesTheFilesPlaceOnlyWhenRenamed) {
  const ScratchDirectory scratch;
  WriteFile(scratch / "City.dat", "old");
  {
    // The block ends the life of the save place before any rename. That is what must remove the
    // temporary file, and the checks after the block depend on it.
    const files::Opened<files::SavePlace> dropped =
        TestFileSystem().FindSavePlace(TypedPath(scratch / "City.dat"));
    ASSERT_EQ(dropped.error, 0);
    EXPECT_TRUE(dropped.handle->ByRename());
    const files::Opened<files::File> temporary = dropped.handle->CreateTemporary();
    ASSERT_EQ(temporary.error, 0);
    EXPECT_EQ(temporary.handle->Write("lost", 4), 0);
    EXPECT_EQ(temporary.handle->Close(), 0);
  }
  EXPECT_EQ(ReadFile(scratch / "City.dat"), "old");
  EXPECT_EQ(scratch.Entries(), std::vector<std::string>{"City.dat"});

  // Once with a file to replace and once with a name that does not exist yet: the same steps serve
  // both.
  for (const char* name : {"City.dat", "New.dat"}) {
    SCOPED_TRACE(name);
    const files::Opened<files::SavePlace> kept =
        TestFileSystem().FindSavePlace(TypedPath(scratch / name));
    ASSERT_EQ(kept.error, 0);
    const files::Opened<files::File> temporary = kept.handle->CreateTemporary();
    ASSERT_EQ(temporary.error, 0);
    EXPECT_EQ(temporary.handle->Write("new", 3), 0);
    // The order matters: the bytes are synced and the file closed before the rename, so that the
    // name does not come to stand for content still on its way to the disk. The folder is synced
    // last, as the rename changes the folder.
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
  const files::Opened<files::SavePlace> place =
      TestFileSystem().FindSavePlace(TypedPath(scratch / "City.dat"));
  ASSERT_EQ(place.error, 0);
  const files::Opened<files::File> target = place.handle->OpenTarget();
  ASSERT_EQ(target.error, 0);
  // Grows the 11 bytes of "old content" to 20. The write that follows must still begin at the
  // start of the file, and the cut to 3 then removes the rest of the old text and the reserved
  // space.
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
  const files::Opened<files::File> opened =
      TestFileSystem().OpenForUpdate(TypedPath(scratch / "City.dat"));
  ASSERT_EQ(opened.error, 0);
  std::uint64_t size = 0;
  EXPECT_EQ(opened.handle->Size(size), 0);
  EXPECT_EQ(size, bytes.size());
  // One byte more than the file holds. With an exact fit the last Read would ask for zero bytes,
  // and its count of 0 would not prove that the file had ended.
  std::string read(bytes.size() + 1, '\0');
  std::size_t done = 0;
  // A Read may return less than asked for, so the loop goes on until a count of 0, which marks the
  // end.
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

// What a new file lacks decides whether it may be renamed over the old one.
TEST(WindowsFiles, ANewFileMustHaveEveryAttributeTheOldOneKeeps) {
  constexpr DWORD kHidden = FILE_ATTRIBUTE_HIDDEN, kSystem = FILE_ATTRIBUTE_SYSTEM,
                  kArchive = FILE_ATTRIBUTE_ARCHIVE, kCompressed = FILE_ATTRIBUTE_COMPRESSED,
                  kEncrypted = FILE_ATTRIBUTE_ENCRYPTED, kTemporary = FILE_ATTRIBUTE_TEMPORARY,
                  kNotIndexed = FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  // `lost` holds the bits of the old file that the new one lacks and a save has to keep. For
  // example, compressed and hidden against hidden and archive loses only compressed.
  struct Case {
    const char* what;
    DWORD old_attributes;
    DWORD new_attributes;
    DWORD lost;
  };
  // Bits that only the new file has do not count as lost. Normal, archive and temporary are not
  // counted either, even where the old file has them and the new one does not.
  const std::vector<Case> cases = {
      {"a plain file", FILE_ATTRIBUTE_NORMAL, kArchive, 0},
      {"hidden and system, given", kHidden | kSystem | kArchive, kHidden | kSystem | kArchive, 0},
      {"hidden, not given", kHidden, kArchive, kHidden},
      {"not indexed, not given", kNotIndexed | kSystem, kSystem | kArchive, kNotIndexed},
      {"compressed by its folder, the new one too", kCompressed, kCompressed | kArchive, 0},
      {"compressed on its own", kCompressed | kHidden, kHidden | kArchive, kCompressed},
      {"encrypted", kEncrypted, kArchive, kEncrypted},
      {"the new one compressed, the old not", kArchive, kCompressed | kArchive, 0},
      {"saved since its last backup: a save changes it anyway", 0, kArchive, 0},
      {"not backed up since: a save changes it anyway", kArchive, 0, 0},
      {"temporary: the system's own hint", kTemporary, kArchive, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(files::AttributesLost(c.old_attributes, c.new_attributes), c.lost);
  }
}

// A folder deeper than the system's limit on a path without its long form:
// folders of 100 characters each, made and removed by the long form.
class DeepFolder {
 public:
  // The long form takes a path as it stands, so the parent is made absolute first. A result of
  // MAX_PATH or more means that the buffer was too small and holds no path.
  DeepFolder(const std::string& parent, std::size_t least_length) {
    wchar_t full[MAX_PATH];
    const DWORD length = GetFullPathNameW(Wide(parent).c_str(), MAX_PATH, full, nullptr);
    if (length == 0 || length >= MAX_PATH) throw std::runtime_error("no full path of " + parent);
    path_ = full;
    for (wchar_t letter = L'a'; path_.size() < least_length; ++letter) {
      // The last name is cut to hit the length exactly. From a parent of 60 to 240: 100 letters
      // give 161 with the backslash, then min(100, 240 - 161 - 1) = 78 give 240. When a single
      // character is missing, the name would be empty, so it gets one letter and the path ends one
      // too long.
      const std::size_t name_length = std::min<std::size_t>(100, least_length - path_.size() - 1);
      path_ += L'\\' + std::wstring(std::max<std::size_t>(name_length, 1), letter);
      if (!CreateDirectoryW(Long(path_).c_str(), nullptr)) {
        throw std::runtime_error("cannot make a deep folder");
      }
      made_.push_back(path_);
    }
  }
  // RemoveDirectoryW removes only an empty folder, so the files go first and then the folders from
  // the deepest up.
  ~DeepFolder() {
    for (const std::wstring& name : Entries()) DeleteFileW(Long(path_ + L'\\' + name).c_str());
    for (auto folder = made_.rbegin(); folder != made_.rend(); ++folder) {
      RemoveDirectoryW(Long(*folder).c_str());
    }
  }
  // A copy would remove the same folders a second time in its destructor.
  DeepFolder(const DeepFolder&) = delete;
  DeepFolder& operator=(const DeepFolder&) = delete;

  // A file in it as the user types it: without the long form.
  std::u16string Typed(const std::wstring& name) const {
    // wchar_t and char16_t are both 16 bits wide on Windows, so copying unit by unit loses
    // nothing.
    const std::wstring path = path_ + L'\\' + name;
    return std::u16string(path.begin(), path.end());
  }
  std::size_t Length() const { return path_.size(); }

  // The names in the deepest folder, sorted because the search promises no order. A search that
  // cannot start gives an empty list.
  std::vector<std::wstring> Entries() const {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(Long(path_ + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      const std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  // The prefix lifts the limit but also turns off the system's tidying of paths, so `path` must be
  // absolute and use backslashes.
  static std::wstring Long(const std::wstring& path) { return LR"(\\?\)" + path; }

  std::wstring path_;
  // From the outermost folder to the deepest, which the destructor walks backwards.
  std::vector<std::wstring> made_;
};

// An error ends the reading just as the end of the file does, so a caller sees it only as content
// that is too short.
std::string ReadAll(files::File& file) {
  std::string bytes;
  char buffer[256];
  for (;;) {
    const auto [count, error] = file.Read(buffer, sizeof buffer);
    if (error != 0 || count == 0) return bytes;
    bytes.append(buffer, count);
  }
}

// Around the limits that a folder (248), a file (260) and a temporary name
// made by the system (246 for its folder) have without the long form.
TEST(WindowsFiles, FilesInAFolderBeyondTheShortPathLimitOpenAndSave) {
  const ScratchDirectory scratch;
  // With "\City.dat" adding 9, 240 stays below all three limits. 250 is past both folder limits
  // while the file's path, 259, still fits. At 262 the folder alone is too long, and 320 is far
  // beyond.
  for (const std::size_t length : {240u, 250u, 262u, 320u}) {
    SCOPED_TRACE(length);
    // Declared before the handles of the round, so it is destroyed after them. A file still open
    // could keep its folder from being removed.
    const DeepFolder folder(scratch.path(), length);
    const std::u16string path = folder.Typed(L"City.dat");
    {
      const files::Opened<files::File> written = TestFileSystem().OpenForWriting(path);
      ASSERT_EQ(written.error, 0);
      EXPECT_EQ(written.handle->Write("old", 3), 0);
      EXPECT_EQ(written.handle->Close(), 0);
    }
    files::FileIdentity identity;
    EXPECT_EQ(TestFileSystem().Identify(path, identity), 0);
    const files::Opened<files::SavePlace> place = TestFileSystem().FindSavePlace(path);
    ASSERT_EQ(place.error, 0);
    // The rest of the round is about the temporary file and the rename, so a place that would be
    // written directly must stop the test here.
    ASSERT_TRUE(place.handle->ByRename());
    const files::Opened<files::File> temporary = place.handle->CreateTemporary();
    ASSERT_EQ(temporary.error, 0);
    EXPECT_EQ(temporary.handle->Write("new", 3), 0);
    EXPECT_EQ(temporary.handle->Close(), 0);
    EXPECT_EQ(place.handle->RenameOverTarget(), 0);
    EXPECT_EQ(place.handle->SyncFolder(), 0);
    const files::Opened<files::File> read = TestFileSystem().OpenForReading(path);
    ASSERT_EQ(read.error, 0);
    EXPECT_EQ(ReadAll(*read.handle), "new");
    EXPECT_EQ(folder.Entries(), std::vector<std::wstring>{L"City.dat"});
  }
}

}  // namespace
}  // namespace tarvila::test
