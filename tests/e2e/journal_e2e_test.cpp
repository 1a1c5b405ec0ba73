// A save in place cut short, as the next run of the program finds it: every
// command that opens City.dat puts the old cities back first and says so on
// standard error, and standard output shows what it always showed. Signals
// in the middle of such a save, and a folder that takes no journal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "e2e/child_process.h"
#include "e2e/program_under_test.h"
#include "e2e/sessions.h"
#include "e2e/storage_sessions.h"
#include "journal_image.h"
#include "scratch_directory.h"

namespace tarvila::e2e {
namespace {

using tarvila::test::JournalImage;
using tarvila::test::ReadFile;
using tarvila::test::WriteFile;

const std::string kOldDatabase = Record("old", 0, 0, 0, 0) + Record("older", 0, 0, 0, 0);
// The first record written, the second still the old one.
const std::string kTornDatabase = Record("new", 0, 0, 0, 0) + Record("older", 0, 0, 0, 0);
const std::string kZeroNumbers =
    "  Тел.код: 0\r\n  Основан в: 0г.\r\n  Население: 0 тыс.чел.\r\n  Площадь: 0.00 кв.км\r\n\r\n";
const std::string kRolledBack =
    "tarvila: City.dat: сохранение было прервано; прежнее содержимое файла восстановлено из "
    "журнала";

std::string Stderr(const std::vector<std::string>& utf8_lines) {
  std::string text;
  for (const std::string& line : utf8_lines) text += Typed(line) + Program().message_line_end;
  return text;
}

// A database with a second name, saved in place, and what its save left.
void PrepareCutShortSave(const ScratchDirectory& folder, const std::string& journal) {
  WriteFile(folder / "City.dat", kTornDatabase);
  std::filesystem::create_hard_link(folder / "City.dat", folder / "Link.dat");
  WriteFile(folder / "City.dat-journal", journal);
}

TEST(JournalSession, EveryCommandThatOpensTheDatabasePutsTheOldCitiesBackFirst) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string input;
    std::string output;
    std::string database;  // afterwards
  };
  const std::vector<Case> cases = {
      {"read",
       {},
       "read\nprint\n",
       OnConsole(kBanner + ">" + kLoaded + ">1. old\r\n" + kZeroNumbers + "2. older\r\n" +
                 kZeroNumbers + ">"),
       kOldDatabase},
      {"save", {}, "save\n", OnConsole(kBanner + ">" + kSaved + ">"), ""},
      {"an export of CSV",
       {"--export-csv", "-"},
       "",
       "name,phone_code,year,population,area\r\nold,0,0,0,0\r\nolder,0,0,0,0\r\n",
       kOldDatabase},
      {"an import of CSV",
       {"--import-csv", "-"},
       "name,phone_code,year,population,area\r\nadded,1,2,3,4\r\n",
       "",
       kOldDatabase + Record("added", 1, 2, 3, 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScratchDirectory folder;
    PrepareCutShortSave(folder, JournalImage(kOldDatabase, 0));
    const RunResult result = RunTarvila(
        {.input = c.input, .arguments = c.arguments, .working_directory = folder.path()});
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.error_output, Stderr({kRolledBack}));
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(ReadFile(folder / "City.dat"), c.database);
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"City.dat", "Link.dat"}));
  }
}

// Cut short while it was written, a journal never reached the file, which
// the save had not touched yet: it goes without a word.
TEST(JournalSession, AJournalCutShortGoesWithoutAWord) {
  const ScratchDirectory folder;
  const std::string journal = JournalImage(kOldDatabase, 0);
  PrepareCutShortSave(folder, journal.substr(0, journal.size() - 1));
  WriteFile(folder / "City.dat", kOldDatabase);
  const RunResult result = RunTarvila({.input = "read\n", .working_directory = folder.path()});
  EXPECT_EQ(result.output, OnConsole(kBanner + ">" + kLoaded + ">"));
  EXPECT_EQ(result.error_output, "");
  EXPECT_EQ(ReadFile(folder / "City.dat"), kOldDatabase);
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"City.dat", "Link.dat"}));
}

// A signal that ends the program in the middle of a save in place, once the
// journal is written, leaves the journal for the next read, which puts the
// old database back; one that came after the end of the save changes
// nothing.
TEST(JournalSession, ASignalInTheMiddleOfASaveInPlaceIsUndoneByTheNextRead) {
  if (Program().windows) GTEST_SKIP() << "these signals are POSIX's";
  const std::string old_database = ByPopulation(300'000);
  const std::string new_database = ByPopulation(300'000, true);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    std::optional<ScratchDirectory> folder;
    const RunResult result = RunUntilSignalled(
        {.input = "read\nsort\n3\n1\nsave\n",
         .signal_on_file = {{signal, "City.dat-journal", true}}},
        [&](const ScratchDirectory& made) {
          WriteFile(made / "City.dat", old_database);
          std::filesystem::create_hard_link(made / "City.dat", made / "Link.dat");
        },
        folder);
    ASSERT_TRUE(result.signal_sent);
    EXPECT_EQ(result.signal, signal);
    const RunResult next = RunTarvila({.input = "read\n", .working_directory = folder->path()});
    EXPECT_EQ(next.output, OnConsole(kBanner + ">" + kLoaded + ">"));
    const std::optional<std::string> database = ReadFile(*folder / "City.dat");
    EXPECT_TRUE(database == old_database || database == new_database);
    EXPECT_EQ(next.error_output, database == old_database ? Stderr({kRolledBack}) : "");
    EXPECT_EQ(folder->Entries(), (std::vector<std::string>{"City.dat", "Link.dat"}));
  }
}

// A user who may write the file but not its folder: the save goes ahead in
// place without a journal, and says so.
TEST(JournalSession, AFolderThatTakesNoJournalIsSavedInPlaceWithoutOne) {
  if (Program().windows) GTEST_SKIP() << "wine's prefix belongs to the user who made it";
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the folder and the file other owners";
  constexpr unsigned kUser = 1001;
  const ScratchDirectory folder;
  chmod(folder.path().c_str(), 0755);
  WriteFile(folder / "City.dat", kOldDatabase);
  ASSERT_EQ(chown((folder / "City.dat").c_str(), kUser, kUser), 0);
  const RunResult result = RunTarvila({.input = "read\nsort\n0\n1\nsave\n",
                                       .working_directory = folder.path(),
                                       .as_user = RunOptions::User{kUser, kUser, {}}});
  EXPECT_EQ(result.output,
            OnConsole(kBanner + ">" + kLoaded + ">" + kSortMenus + ">" + kSaved + ">"));
  EXPECT_EQ(result.error_output,
            Stderr({"tarvila: City.dat: журнал сохранения не создан (Permission denied); файл "
                    "записывается на месте без него"}));
  EXPECT_EQ(ReadFile(folder / "City.dat"), Record("older", 0, 0, 0, 0) + Record("old", 0, 0, 0, 0));
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"City.dat"});
}

}  // namespace
}  // namespace tarvila::e2e
