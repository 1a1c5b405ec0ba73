// The journal a save in place leaves when it is cut short: put back by
// whichever command opens the database next, removed where it was cut short
// itself or damaged, and the save without it where its folder takes none.
#include "storage/rollback_journal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "city_fixtures.h"
#include "console/errors.h"
#include "faulty_file_system.h"
#include "journal_image.h"
#include "scratch_directory.h"
#include "storage/database_file.h"
#include "test_files.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tarvila::test {
namespace {

const Cities kOld = ListOf({City("old", 1, 2, 3, 4), City("older", 5, 6, 7, 8), City("oldest", 9)});
const Cities kNew = ListOf({City("new", 10), City("newer", 11)});
const Cities kAdded = ListOf({City("added", 12)});

const std::u16string kRolledBack =
    u"сохранение было прервано; прежнее содержимое файла восстановлено из журнала";

// A folder refusing a new file, in the system's own code.
#ifdef _WIN32
constexpr int kRefusedByFolder = ERROR_ACCESS_DENIED;
#else
constexpr int kRefusedByFolder = EACCES;
#endif

struct Folder {
  ScratchDirectory scratch;
  std::string database = scratch / "City.dat";
  std::string journal = scratch / "City.dat-journal";
  std::vector<std::u16string> notes;

  FileNotes Notes() {
    return [this](std::u16string_view note) { notes.emplace_back(note); };
  }
};

// What a save of kNew over kOld left when it was killed half-way: the first
// record new, the rest old, and the journal of all it overwrote.
void LeaveSaveCutShort(Folder& folder) {
  const std::string old_image = DatabaseImage(kOld);
  std::string torn = old_image;
  torn.replace(0, 72, DatabaseImage(kNew).substr(0, 72));
  WriteFile(folder.database, torn);
  WriteFile(folder.journal, JournalImage(old_image, 0));
}

struct Opener {
  const char* what;
  std::function<Cities(Folder&)> open;  // the cities it read, where it reads
  std::string database;                 // the file's content afterwards
};

TEST(RollbackJournal, EveryOpenerPutsTheOldContentBackFirst) {
  const std::vector<Opener> openers = {
      {"read",
       [](Folder& f) {
         return LoadCities(TestFileSystem(), TypedPath(f.database), LoadWay::kQuickest, f.Notes());
       },
       DatabaseImage(kOld)},
      {"export",
       [](Folder& f) {
         return LoadCitiesToRead(TestFileSystem(), TypedPath(f.database), f.Notes());
       },
       DatabaseImage(kOld)},
      {"save",
       [](Folder& f) {
         SaveCities(TestFileSystem(), TypedPath(f.database), kNew, f.Notes());
         return kOld;
       },
       DatabaseImage(kNew)},
      {"import",
       [](Folder& f) {
         AppendCities(TestFileSystem(), TypedPath(f.database), kAdded, f.Notes());
         return kOld;
       },
       DatabaseImage(kOld) + DatabaseImage(kAdded)},
  };
  for (const Opener& opener : openers) {
    SCOPED_TRACE(opener.what);
    Folder folder;
    LeaveSaveCutShort(folder);
    EXPECT_EQ(Contents(opener.open(folder)), Contents(kOld));
    EXPECT_EQ(ReadFile(folder.database), opener.database);
    EXPECT_EQ(folder.notes, std::vector<std::u16string>{kRolledBack});
    EXPECT_EQ(folder.scratch.Entries(), std::vector<std::string>{"City.dat"});
  }
}

// Wherever the save had come to, the old content and its length come back:
// the save had written a longer content, or cut the file already, or had
// only added records after the old ones.
TEST(RollbackJournal, TheOldContentComesBackWholeFromWhereverTheSaveStopped) {
  const std::string old_image = DatabaseImage(kOld);
  struct Case {
    const char* what;
    std::size_t start;  // where the save began to write
    std::string torn;
  };
  const std::vector<Case> cases = {
      {"written past the old end", 0, DatabaseImage(kNew) + DatabaseImage(kNew)},
      {"cut short already", 0, DatabaseImage(kNew)},
      {"the first record kept", 72, old_image.substr(0, 72) + DatabaseImage(kNew)},
      {"records added at the end", old_image.size(), old_image + DatabaseImage(kAdded)},
      {"nothing written yet", 0, old_image},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder folder;
    WriteFile(folder.database, c.torn);
    WriteFile(folder.journal, JournalImage(old_image, c.start));
    EXPECT_EQ(Contents(LoadCities(TestFileSystem(), TypedPath(folder.database), LoadWay::kQuickest,
                                  folder.Notes())),
              Contents(kOld));
    EXPECT_EQ(ReadFile(folder.database), old_image);
    EXPECT_EQ(folder.notes.size(), 1u);
    EXPECT_EQ(folder.scratch.Entries(), std::vector<std::string>{"City.dat"});
  }
}

// A journal that is not whole was cut short while it was written, before the
// save touched the file: it is removed without a word, and the file read as
// it is. Every length it could have been cut to, and each part damaged.
TEST(RollbackJournal, AJournalCutShortOrDamagedIsRemovedAndTheFileKept) {
  const std::string old_image = DatabaseImage(kOld);
  const std::string whole = JournalImage(old_image, 72);
  std::vector<std::pair<std::string, std::string>> journals;
  for (std::size_t length = 0; length < whole.size(); ++length) {
    journals.emplace_back("cut to " + std::to_string(length) + " bytes", whole.substr(0, length));
  }
  const auto damaged = [&](std::size_t offset, char byte) {
    std::string journal = whole;
    journal[offset] = byte;
    return journal;
  };
  journals.insert(journals.end(),
                  {
                      {"header never written: zeros", std::string(48, '\0') + whole.substr(48)},
                      {"the header written in part",
                       whole.substr(0, 5) + std::string(43, '\0') + whole.substr(48)},
                      {"the word after the version set", damaged(12, '\x01')},
                      {"a start past the old length", damaged(24 + 7, '\x01')},
                      {"an old length that the kept bytes do not fill", damaged(16, '\xFF')},
                      {"one byte more than it keeps", whole + '\0'},
                      {"a kept byte that never reached the disk", damaged(48 + 1, '\0')},
                      {"the first sum wrong", damaged(32, static_cast<char>(whole[32] ^ 1))},
                      {"the second sum wrong", damaged(47, static_cast<char>(whole[47] ^ 0x80))},
                  });
  for (const auto& [what, journal] : journals) {
    SCOPED_TRACE(what);
    Folder folder;
    WriteFile(folder.database, old_image);
    WriteFile(folder.journal, journal);
    EXPECT_EQ(Contents(LoadCities(TestFileSystem(), TypedPath(folder.database), LoadWay::kQuickest,
                                  folder.Notes())),
              Contents(kOld));
    EXPECT_EQ(ReadFile(folder.database), old_image);
    EXPECT_EQ(folder.notes, std::vector<std::u16string>{});
    EXPECT_EQ(folder.scratch.Entries(), std::vector<std::string>{"City.dat"});
  }
}

// A file that only has the journal's name, as a report the user exported
// under it, or a journal of a later version of the program, is nobody's to
// remove: the open fails, saying why, and leaves both files as they are.
TEST(RollbackJournal, AFileOfTheJournalsNameThatIsNoJournalIsKept) {
  const std::string whole = JournalImage(DatabaseImage(kOld), 72);
  std::string other_magic = whole;
  other_magic[7] = '\x1B';
  std::string later_version = whole;
  later_version[8] = '\x02';
  const std::vector<std::pair<const char*, std::string>> files = {
      {"a report", "old\r\n  Тел.код: 1\r\n"},
      {"another magic", other_magic},
      {"a later version", later_version},
  };
  for (const auto& [what, content] : files) {
    SCOPED_TRACE(what);
    Folder folder;
    WriteFile(folder.database, DatabaseImage(kOld));
    WriteFile(folder.journal, content);
    try {
      SaveCities(TestFileSystem(), TypedPath(folder.database), kNew, folder.Notes());
      ADD_FAILURE() << "saved beside it";
    } catch (const EInOutError& failure) {
      EXPECT_TRUE(failure.Reason().find(u"не журнал этой программы") != std::u16string::npos);
    }
    EXPECT_THROW(LoadCities(TestFileSystem(), TypedPath(folder.database)), EInOutError);
    EXPECT_EQ(ReadFile(folder.database), DatabaseImage(kOld));
    EXPECT_EQ(ReadFile(folder.journal), content);
    // Nor where there is no database yet.
    std::filesystem::remove(folder.database);
    EXPECT_THROW(SaveCities(TestFileSystem(), TypedPath(folder.database), kNew), EInOutError);
    EXPECT_EQ(ReadFile(folder.journal), content);
  }
}

// Its file gone, a journal can make nothing whole again; the save that makes
// the file anew removes it, so that no later open puts old bytes into the
// new file.
TEST(RollbackJournal, AJournalBesideNoFileGoesWithTheNextSave) {
  Folder folder;
  WriteFile(folder.journal, JournalImage(DatabaseImage(kOld), 0));
  SaveCities(TestFileSystem(), TypedPath(folder.database), kNew, folder.Notes());
  EXPECT_EQ(ReadFile(folder.database), DatabaseImage(kNew));
  EXPECT_EQ(folder.notes, std::vector<std::u16string>{});
  EXPECT_EQ(folder.scratch.Entries(), std::vector<std::string>{"City.dat"});
}

// An export may read a file that the user may not write, but it cannot put
// the old content back into it: it fails rather than show the torn list, and
// leaves both as they are for someone who may.
TEST(RollbackJournal, AFileThatMayNotBeWrittenIsNotReadTorn) {
  Folder folder;
  LeaveSaveCutShort(folder);
  const std::optional<std::string> torn = ReadFile(folder.database);
  namespace fs = std::filesystem;
  fs::permissions(folder.database,
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  try {
    LoadCitiesToRead(TestFileSystem(), TypedPath(folder.database));
    ADD_FAILURE() << "read a torn file";
  } catch (const EInOutError& failure) {
    EXPECT_TRUE(failure.Reason().starts_with(u"прерванное сохранение не отменено: "));
  }
  fs::permissions(folder.database, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(ReadFile(folder.database), torn);
  EXPECT_EQ(folder.scratch.Entries(), (std::vector<std::string>{"City.dat", "City.dat-journal"}));
}

// A journal is made beside the file the save writes; where its folder takes
// no new file the save goes ahead in place without one, and says so.
TEST(RollbackJournal, AFolderThatTakesNoJournalIsWrittenWithoutOne) {
  Folder folder;
  WriteFile(folder.database, DatabaseImage(kOld));
  std::filesystem::create_hard_link(folder.database, folder.scratch / "Link.dat");
  FaultyFileSystem files(TestFileSystem(), folder.scratch.path());
  // The content is opened first, to be compared; then the journal is made.
  files.FailAt(FileOperation::kOpen, 2, kRefusedByFolder);
  SaveCities(files, u"City.dat", kNew, folder.Notes());
  EXPECT_EQ(ReadFile(folder.database), DatabaseImage(kNew));
  ASSERT_EQ(folder.notes.size(), 1u);
  EXPECT_TRUE(folder.notes[0].starts_with(u"журнал сохранения не создан ("));
  EXPECT_TRUE(folder.notes[0].ends_with(u"); файл записывается на месте без него"));
  EXPECT_EQ(folder.scratch.Entries(), (std::vector<std::string>{"City.dat", "Link.dat"}));
}

}  // namespace
}  // namespace tarvila::test
