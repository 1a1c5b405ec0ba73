// The database file and the export on Windows files: what other programs and
// the read-only mark do to them.
#include <aclapi.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sddl.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <future>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "city_fixtures.h"
#include "files/file_locks_windows.h"
#include "files/removal_on_close_windows.h"
#include "interrupt_key.h"
#include "scratch_directory.h"
#include "storage/database_file.h"
#include "storage/file_replacement.h"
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

files::FileIdentity IdentityOf(const std::string& path) {
  files::FileIdentity identity;
  EXPECT_EQ(TestFileSystem().Identify(TypedPath(path), identity), 0);
  return identity;
}

// Marks a user sets on a file, and a save that keeps them: the new file is
// renamed into the old one's place, and has them too.
TEST(WindowsStorage, ASaveKeepsTheMarksOfTheDatabase) {
  struct Case {
    const char* what;
    DWORD attributes;
  };
  const std::vector<Case> cases = {
      {"hidden", FILE_ATTRIBUTE_HIDDEN},
      {"system", FILE_ATTRIBUTE_SYSTEM},
      {"hidden and system", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
      {"not to be indexed", FILE_ATTRIBUTE_NOT_CONTENT_INDEXED},
  };
  std::string not_kept_here;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScratchDirectory scratch;
    const std::string path = scratch / "City.dat";
    SaveCities(TestFileSystem(), TypedPath(path), Sample());
    ASSERT_TRUE(SetFileAttributesW(Wide(path).c_str(), c.attributes));
    if ((GetFileAttributesW(Wide(path).c_str()) & c.attributes) != c.attributes) {
      not_kept_here += std::string(" ") + c.what + ";";
      continue;
    }
    const files::FileIdentity old_file = IdentityOf(path);
    SaveCities(TestFileSystem(), TypedPath(path), ListOf({City("new")}));
    EXPECT_EQ(GetFileAttributesW(Wide(path).c_str()) & c.attributes, c.attributes);
    EXPECT_NE(IdentityOf(path), old_file) << "saved in place, not by rename";
    EXPECT_EQ(Contents(LoadCities(TestFileSystem(), TypedPath(path))),
              Contents(ListOf({City("new")})));
    EXPECT_EQ(scratch.Entries(), std::vector<std::string>{"City.dat"});
  }
  if (!not_kept_here.empty()) {
    std::cout << "[  NOT RUN ] this file system keeps no such mark on a file:" << not_kept_here
              << "\n";
  }
}

constexpr SECURITY_INFORMATION kSecurityShown =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;

// The file's owner, group and access list, as text; empty where unknown.
std::wstring SecurityOf(const std::string& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(Wide(path).c_str(), SE_FILE_OBJECT, kSecurityShown, nullptr, nullptr,
                            nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return {};
  }
  wchar_t* text = nullptr;
  std::wstring shown;
  if (ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                           kSecurityShown, &text, nullptr)) {
    shown = text;
    LocalFree(text);
  }
  LocalFree(descriptor);
  return shown;
}

// A private database in a shared folder: an access list of its own, shielded
// from the folder's, that a new file would not have.
TEST(WindowsStorage, ASaveKeepsTheAccessListOfTheDatabase) {
  const ScratchDirectory scratch;
  const std::string path = scratch / "City.dat";
  SaveCities(TestFileSystem(), TypedPath(path), Sample());
  // Full access for the owner and the system alone.
  PSECURITY_DESCRIPTOR own = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;OW)(A;;FA;;;SY)",
                                                                   SDDL_REVISION_1, &own, nullptr));
  const BOOL set = SetFileSecurityW(
      Wide(path).c_str(), DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, own);
  LocalFree(own);
  const std::wstring before = SecurityOf(path);
  if (!set || before.find(L"D:P") == std::wstring::npos) {
    GTEST_SKIP() << "this file system keeps no access list of a file's own (wine shows one "
                    "made from the Unix permissions)";
  }
  SaveCities(TestFileSystem(), TypedPath(path), ListOf({City("new")}));
  EXPECT_EQ(SecurityOf(path), before);
  EXPECT_EQ(scratch.Entries(), std::vector<std::string>{"City.dat"});
}

bool HasStream(const std::string& path, const std::wstring& stream) {
  WIN32_FIND_STREAM_DATA found;
  const HANDLE search = FindFirstStreamW(Wide(path).c_str(), FindStreamInfoStandard, &found, 0);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool has = false;
  do {
    has = has || found.cStreamName == L":" + stream + L":$DATA";
  } while (FindNextStreamW(search, &found));
  FindClose(search);
  return has;
}

// Such as the zone a downloaded file came from, which the system keeps in a
// stream of the file.
TEST(WindowsStorage, ASaveKeepsTheStreamsOfTheDatabase) {
  const ScratchDirectory scratch;
  const std::string path = scratch / "City.dat";
  SaveCities(TestFileSystem(), TypedPath(path), Sample());
  WriteFile(path + ":Zone.Identifier", "[ZoneTransfer]\r\nZoneId=3\r\n");
  if (!HasStream(path, L"Zone.Identifier")) {
    GTEST_SKIP() << "this file system has no streams of a file (wine makes a file of that name)";
  }
  SaveCities(TestFileSystem(), TypedPath(path), ListOf({City("new")}));
  EXPECT_EQ(ReadFile(path + ":Zone.Identifier"), "[ZoneTransfer]\r\nZoneId=3\r\n");
  EXPECT_EQ(Contents(LoadCities(TestFileSystem(), TypedPath(path))),
            Contents(ListOf({City("new")})));
  EXPECT_EQ(scratch.Entries(), std::vector<std::string>{"City.dat"});
}

// A save on another thread that stops half-way through its content until
// told to go on, as one that a console event finds running.
class SaveHalfWay {
 public:
  SaveHalfWay(const std::string& path, std::string content) : content_(std::move(content)) {
    thread_ = std::thread([this, path] {
      try {
        ReplaceFileContent(TestFileSystem(), TypedPath(path), content_.size(),
                           [this](platform::ByteSink& sink) { WriteInTwoHalves(sink); });
      } catch (const EInOutError&) {
        failed_ = true;
      }
      // A save that failed before its content began is not waited for.
      if (!told_) half_written_.set_value();
    });
    half_written_.get_future().wait();
  }
  ~SaveHalfWay() { Finish(); }

  // Lets the save go on, and waits for its end: whether it failed.
  bool Finish() {
    if (thread_.joinable()) {
      go_on_.set_value();
      thread_.join();
    }
    return failed_;
  }

 private:
  void WriteInTwoHalves(platform::ByteSink& sink) {
    const std::size_t half = content_.size() / 2;
    CheckFileOperation(sink.Write(content_.data(), half));
    if (!told_) {
      told_ = true;
      half_written_.set_value();
      go_on_future_.wait();
    }
    CheckFileOperation(sink.Write(content_.data() + half, content_.size() - half));
  }
  static void CheckFileOperation(int error) {
    if (error != 0) throw EInOutError::FromSystemError(error);
  }

  std::string content_;
  std::promise<void> half_written_;
  std::promise<void> go_on_;
  std::shared_future<void> go_on_future_ = go_on_.get_future().share();
  bool told_ = false;
  bool failed_ = false;
  std::thread thread_;
};

// The handler's work is undone after each case, even a failed one: the test
// process goes on where the event would have ended it.
struct SavesBeginAgainAfterwards {
  ~SavesBeginAgainAfterwards() { files::LetSavesBeginAgain(); }
};

// The database as the console event leaves it: the old content or the new,
// whole; and no temporary file beside it.
TEST(WindowsStorage, AConsoleEventEndingTheProcessLeavesTheDatabaseWhole) {
  const std::string old_content(72 * 1000, 'o');
  const std::string new_content(72 * 2000, 'n');
  enum class Handling { kHandlerWhileTheSaveGoesOn, kNoTimeToFinish };
  struct Case {
    const char* what;
    DWORD event;
    bool in_place;
    Handling handling;
  };
  const std::vector<Case> cases = {
      {"closing, by rename", CTRL_CLOSE_EVENT, false, Handling::kHandlerWhileTheSaveGoesOn},
      {"logging off, in place", CTRL_LOGOFF_EVENT, true, Handling::kHandlerWhileTheSaveGoesOn},
      {"shutting down, in place", CTRL_SHUTDOWN_EVENT, true, Handling::kNoTimeToFinish},
      // The tests' standard input is no console: Ctrl+C ends the process.
      {"Ctrl+C, by rename", CTRL_C_EVENT, false, Handling::kHandlerWhileTheSaveGoesOn},
      {"Ctrl+Break, by rename", CTRL_BREAK_EVENT, false, Handling::kNoTimeToFinish},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SavesBeginAgainAfterwards saves_begin_again;
    const ScratchDirectory scratch;
    const std::string path = scratch / "City.dat";
    WriteFile(path, old_content);
    // A program that lets others write refuses the rename: the save goes in place.
    // A second name of the file keeps the save from renaming: it goes in place.
    if (c.in_place) {
      ASSERT_TRUE(
          CreateHardLinkW(Wide(scratch / "Other.dat").c_str(), Wide(path).c_str(), nullptr));
    }
    SaveHalfWay save(path, new_content);
    std::thread handler([&] {
      if (c.handling == Handling::kNoTimeToFinish) {
        files::EndSavesForExit(0);
      } else {
        EXPECT_FALSE(files::GetSavesReadyForConsoleEvent(c.event));
      }
    });
    // Given no time, a save by rename is given up at once; one in place has
    // begun its writing, which the handler waits for.
    if (c.handling == Handling::kNoTimeToFinish && !c.in_place) handler.join();
    const bool failed = save.Finish();
    if (handler.joinable()) handler.join();
    // No save begins once the process is ending.
    EXPECT_THROW(SaveCities(TestFileSystem(), TypedPath(path), Cities()), EInOutError);
    const std::string left = ReadFile(path).value_or("");
    const std::string shown = left == old_content ? "old"
                              : left == new_content
                                  ? "new"
                                  : "torn: " + std::to_string(left.size()) + " bytes, " +
                                        std::to_string(std::count(left.begin(), left.end(), 'n')) +
                                        " of them new";
    EXPECT_TRUE(shown == "old" || shown == "new") << shown;
    // Writing in place, once begun, is done; a rename not begun yet is not.
    if (c.in_place) {
      EXPECT_EQ(shown, "new");
    } else if (c.handling == Handling::kNoTimeToFinish) {
      EXPECT_EQ(shown, "old");
    }
    EXPECT_EQ(failed, shown == "old");
    const std::vector<std::string> names = c.in_place
                                               ? std::vector<std::string>{"City.dat", "Other.dat"}
                                               : std::vector<std::string>{"City.dat"};
    EXPECT_EQ(scratch.Entries(), names);
  }
}

const TCity kMoscow = City("\xCC\xEE\xF1\xEA\xE2\xE0", 495, 1147, 12655, 2561.5);

// A save by rename lets the old file go for the move, its new file beside
// it held meanwhile: a load or a save that finds such a file waits, as for
// the save's lock. What only looks like one, or one that a save that was
// ended left behind, holds nobody back.
TEST(WindowsLocks, ASaveUnderWayIsKnownByItsHeldNewFile) {
  struct Case {
    const char* what;
    const char* beside;
    bool held;
    bool waited_for;
  };
  const std::vector<Case> cases = {
      {"a save's new file", "City.dat.0123abcd.tmp", true, true},
      {"in other letters", "CITY.DAT.0123ABCD.TMP", true, true},
      {"left behind", "City.dat.0123abcd.tmp", false, false},
      {"seven digits", "City.dat.0123abc.tmp", true, false},
      {"a letter that is no digit", "City.dat.0123abcx.tmp", true, false},
      {"another file's", "Town.dat.0123abcd.tmp", true, false},
  };
  InterruptKey key;
  key.Press();  // every wait ends at once
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScratchDirectory scratch;
    const std::string path = scratch / "City.dat";
    WriteFile(path, DatabaseImage(ListOf({kMoscow})));
    WriteFile(scratch / c.beside, "new");
    const HANDLE beside = CreateFileW(Wide(scratch / c.beside).c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(beside, INVALID_HANDLE_VALUE);
    if (c.held) {
      ASSERT_EQ(files::TryLock(beside, files::LockKind::kExclusive), 0);
    }
    const int busy = c.waited_for ? platform::kWaitGivenUp : 0;
    EXPECT_EQ(TestFileSystem().OpenToLoad(TypedPath(path)).error, busy);
    EXPECT_EQ(TestFileSystem().FindSavePlace(TypedPath(path)).error, busy);
    CloseHandle(beside);
  }
}

// Saves at once with loads among them: each load reads one whole content,
// and the file ends as one save left it, with no new file beside it.
TEST(WindowsLocks, SavesAtOnceLeaveOneWholeContentOrAnother) {
  enum class Way { kByRename, kSecondName, kHeldOpen };
  struct Case {
    const char* what;
    Way way;
    int saves_each;
  };
  const std::vector<Case> cases = {
      {"by rename", Way::kByRename, 15},
      // A second name of the file keeps a save from renaming.
      {"in place", Way::kSecondName, 15},
      // A program that has the file open refuses the rename, each time after
      // a while: the save holds the file again and writes it in place.
      {"in place after a refused rename", Way::kHeldOpen, 1},
  };
  constexpr int kSavers = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScratchDirectory scratch;
    const std::string path = scratch / "City.dat";
    std::vector<std::string> images;
    for (int saver = 0; saver < kSavers; ++saver) {
      // Of different sizes, so that a mixture shows in the size too.
      images.push_back(DatabaseImage(
          ListOf(std::vector<TCity>(100 * (saver + 1), City("saver" + std::to_string(saver))))));
    }
    WriteFile(path, images[0]);
    std::vector<std::string> names = {"City.dat"};
    if (c.way == Way::kSecondName) {
      ASSERT_TRUE(
          CreateHardLinkW(Wide(scratch / "Other.dat").c_str(), Wide(path).c_str(), nullptr));
      names.push_back("Other.dat");
    }
    std::optional<OtherProgram> viewer;
    if (c.way == Way::kHeldOpen)
      viewer.emplace(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    const auto whole = [&](const std::string& image) {
      return std::find(images.begin(), images.end(), image) != images.end();
    };
    std::atomic<bool> saving = true;
    std::vector<std::string> faults;  // the reader's
    std::thread reader([&] {
      while (saving) {
        try {
          const std::string image = DatabaseImage(LoadCities(TestFileSystem(), TypedPath(path)));
          if (!whole(image)) faults.push_back("torn: " + std::to_string(image.size()) + " bytes");
        } catch (const EInOutError& failure) {
          faults.push_back(failure.what());
        }
        Sleep(1);  // a session reads now and then, not without a break
      }
    });
    std::atomic<int> failed_saves = 0;
    std::vector<std::thread> savers;
    for (int saver = 0; saver < kSavers; ++saver) {
      savers.emplace_back([&, saver] {
        const std::string& image = images[static_cast<std::size_t>(saver)];
        for (int save = 0; save < c.saves_each; ++save) {
          try {
            ReplaceFileContent(TestFileSystem(), TypedPath(path), image.size(),
                               [&](platform::ByteSink& sink) {
                                 if (const int error = sink.Write(image.data(), image.size())) {
                                   throw EInOutError::FromSystemError(error);
                                 }
                               });
          } catch (const EInOutError&) {
            ++failed_saves;
          }
        }
      });
    }
    for (std::thread& saver : savers) saver.join();
    saving = false;
    reader.join();
    EXPECT_EQ(faults, std::vector<std::string>());
    EXPECT_EQ(failed_saves, 0);
    EXPECT_TRUE(whole(ReadFile(path).value_or("")));
    EXPECT_EQ(scratch.Entries(), names);
  }
}

}  // namespace
}  // namespace tarvila::test
