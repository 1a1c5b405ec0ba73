// Waits for another run of the program, as a user meets them in a save, a
// load or an import: the other's lock on the database. Each ends, at the
// interrupt key where a session takes it, else after the lock's limit, with
// the command's line and why, and the list and the file as they were; and a
// command that waits goes on once the other lets go, with what it left.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "city_fixtures.h"
#include "interrupt_key.h"
#include "scratch_directory.h"
#include "storage/database_file.h"
#include "storage/file_replacement.h"
#include "test_console.h"
#include "test_files.h"

namespace tarvila::test {
namespace {

// Another run that holds the database: a load while it reads (a shared
// lock, which needs no right to write the file), or a save from finding its
// place to its end (an exclusive one).
struct OtherRun {
  OtherRun(const std::string& path, bool saves) {
    if (saves) {
      save = TestFileSystem().FindSavePlace(TypedPath(path));
    } else {
      load = TestFileSystem().OpenToLoad(TypedPath(path));
    }
  }
  int Error() const { return load.error != 0 ? load.error : save.error; }

  files::Opened<files::File> load;
  files::Opened<files::SavePlace> save;
};

const TCity kTver = City("\xD2\xE2\xE5\xF0\xFC", 4822, 1135, 424, 152);
const TCity kMoscow = City("\xCC\xEE\xF1\xEA\xE2\xE0", 495, 1147, 12655, 2561.5);

enum class Command { kSave, kRead };
enum class WaitEnd { kKey, kLimit };

TEST(LockWait, EndsAtTheKeyOrTheLimitWithTheCommandsLineAndKeepsEverything) {
  struct Case {
    const char* what;
    bool other_saves;
    Command command;
    WaitEnd end;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"a save while another reads, at the key", false, Command::kSave, WaitEnd::kKey,
       "Ошибка записи в файл!\r\n"},
      {"a save while another reads, at the limit", false, Command::kSave, WaitEnd::kLimit,
       "Ошибка записи в файл!\r\n"},
      {"a save while another saves, at the key", true, Command::kSave, WaitEnd::kKey,
       "Ошибка записи в файл!\r\n"},
      {"a load while another saves, at the key", true, Command::kRead, WaitEnd::kKey,
       "Ошибка чтения файла!\r\n"},
      {"a load while another saves, at the limit", true, Command::kRead, WaitEnd::kLimit,
       "Ошибка чтения файла!\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScratchDirectory scratch;
    const std::string path = scratch / "City.dat";
    const std::string old_image = DatabaseImage(ListOf({kMoscow}));
    WriteFile(path, old_image);
    const OtherRun other(path, c.other_saves);
    ASSERT_EQ(other.Error(), 0);
    std::optional<InterruptKey> key;
    if (c.end == WaitEnd::kKey) {
      key.emplace();
      // Pressed while the command runs; a wait that has not begun yet ends
      // at once, as one begun ends at its next look.
      key->Press();
    }
    ConsoleWithReasons console;
    Cities cities = ListOf({kTver});
    if (c.command == Command::kSave) {
      EXPECT_FALSE(SaveFile(console.console.dialogue, TestFileSystem(), cities, TypedPath(path)));
    } else {
      EXPECT_FALSE(OpenFile(console.console.dialogue, TestFileSystem(), cities, TypedPath(path)));
    }
    EXPECT_EQ(console.console.Written(), c.line);
    EXPECT_EQ(console.errors.bytes(), "tarvila: " + path + ": файл занят другой программой\n");
    EXPECT_EQ(cities.All().size(), 1u);
    EXPECT_EQ(DatabaseImage(cities), DatabaseImage(ListOf({kTver})));
    EXPECT_EQ(ReadFile(path), old_image);
    EXPECT_EQ(scratch.Entries(), std::vector<std::string>{"City.dat"});
  }
}

// The key pressed during a command that waits for nobody changes nothing.
TEST(LockWait, TheKeyEndsOnlyAWait) {
  InterruptKey key;
  key.Press();
  const ScratchDirectory scratch;
  const std::string path = scratch / "City.dat";
  SaveCities(TestFileSystem(), TypedPath(path), ListOf({kTver}));
  EXPECT_EQ(DatabaseImage(LoadCities(TestFileSystem(), TypedPath(path))),
            DatabaseImage(ListOf({kTver})));
  // Another reader's shared lock does not hold a load back.
  const OtherRun reader(path, false);
  ASSERT_EQ(reader.Error(), 0);
  EXPECT_EQ(LoadCities(TestFileSystem(), TypedPath(path)).All().size(), 1u);
}

// Whether `future` is still waiting after a while: long enough for a command
// that does not wait to have ended many times over.
template <typename T>
bool StillWaiting(const std::future<T>& future) {
  return future.wait_for(std::chrono::milliseconds(300)) == std::future_status::timeout;
}

files::FileIdentity IdentityOf(const std::string& path) {
  files::FileIdentity identity;
  EXPECT_EQ(TestFileSystem().Identify(TypedPath(path), identity), 0);
  return identity;
}

// A save waits for a load that holds the file, then goes on once it is let
// go, by rename as ever: what it held while it waited is not in the way.
TEST(LockWait, ASaveWaitsForALoadThenReplacesTheFileWhole) {
  const ScratchDirectory scratch;
  const std::string path = scratch / "City.dat";
  SaveCities(TestFileSystem(), TypedPath(path), ListOf({kMoscow}));
  const files::FileIdentity old_file = IdentityOf(path);
  std::optional<OtherRun> reader(std::in_place, path, false);
  ASSERT_EQ(reader->Error(), 0);
  std::future<void> save = std::async(std::launch::async, [&] {
    SaveCities(TestFileSystem(), TypedPath(path), ListOf({kTver, kMoscow}));
  });
  EXPECT_TRUE(StillWaiting(save)) << "saved while another program read";
  EXPECT_EQ(ReadFile(path), DatabaseImage(ListOf({kMoscow})));
  reader.reset();
  EXPECT_NO_THROW(save.get());
  EXPECT_EQ(ReadFile(path), DatabaseImage(ListOf({kTver, kMoscow})));
  EXPECT_NE(IdentityOf(path), old_file) << "saved in place, not by rename";
  EXPECT_EQ(scratch.Entries(), std::vector<std::string>{"City.dat"});
}

// An import that meets a save under way waits for it and adds its cities to
// what that save wrote, not to what was there before: the save's own cities
// stay.
TEST(LockWait, AnImportAddsToWhatASaveUnderWayWrote) {
  for (const bool existed : {true, false}) {
    SCOPED_TRACE(existed ? "over an existing file" : "into no file yet");
    const ScratchDirectory scratch;
    const std::string path = scratch / "City.dat";
    if (existed) SaveCities(TestFileSystem(), TypedPath(path), ListOf({kMoscow}));
    std::optional<files::Opened<files::SavePlace>> save =
        TestFileSystem().FindSavePlace(TypedPath(path));
    ASSERT_EQ(save->error, 0);
    if (!existed) {
      // The save's place is taken once the file is made, as an import takes it.
      ASSERT_EQ(save->handle->OpenContent().error, 0);
    }
    std::future<void> import = std::async(std::launch::async, [&] {
      AppendCities(TestFileSystem(), TypedPath(path), ListOf({kTver}));
    });
    EXPECT_TRUE(StillWaiting(import)) << "imported while a save was under way";
    const std::string saved = DatabaseImage(ListOf({kMoscow, kMoscow}));
    ReplaceFileContent(*save->handle, saved.size(), [&](platform::ByteSink& sink) {
      ASSERT_EQ(sink.Write(saved.data(), saved.size()), 0);
    });
    save.reset();
    EXPECT_NO_THROW(import.get());
    EXPECT_EQ(ReadFile(path), DatabaseImage(ListOf({kMoscow, kMoscow, kTver})));
    EXPECT_EQ(scratch.Entries(), std::vector<std::string>{"City.dat"});
  }
}

// A load that meets a save under way waits for it and reads what that save
// wrote, though it opened the file that the save then renamed its own over:
// a session that kept the old list would save it over the new one unwarned.
TEST(LockWait, ALoadThatWaitsForASaveReadsWhatItWrote) {
  using Load = Cities (*)(const files::FileSystem&, std::u16string_view);
  const std::vector<std::pair<const char*, Load>> loads = {
      {"a read", [](const files::FileSystem& files,
                    std::u16string_view path) { return LoadCities(files, path); }},
      {"a read for an export",
       [](const files::FileSystem& files, std::u16string_view path) {
         return LoadCitiesToRead(files, path);
       }},
  };
  for (const auto& [what, load_cities] : loads) {
    SCOPED_TRACE(what);
    const ScratchDirectory scratch;
    const std::string path = scratch / "City.dat";
    SaveCities(TestFileSystem(), TypedPath(path), ListOf({kMoscow}));
    std::optional<files::Opened<files::SavePlace>> save =
        TestFileSystem().FindSavePlace(TypedPath(path));
    ASSERT_EQ(save->error, 0);
    ASSERT_TRUE(save->handle->ByRename());
    std::future<Cities> load = std::async(std::launch::async, [&, load_cities = load_cities] {
      return load_cities(TestFileSystem(), TypedPath(path));
    });
    EXPECT_TRUE(StillWaiting(load)) << "read while a save was under way";
    const std::string saved = DatabaseImage(ListOf({kTver, kMoscow}));
    ReplaceFileContent(*save->handle, saved.size(), [&](platform::ByteSink& sink) {
      ASSERT_EQ(sink.Write(saved.data(), saved.size()), 0);
    });
    save.reset();
    EXPECT_EQ(DatabaseImage(load.get()), saved);
  }
}

}  // namespace
}  // namespace tarvila::test
