// "City.dat" and the text export as a user meets them: files and input bytes
// in, exact output bytes and files out.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e/child_process.h"
#include "e2e/held_lock.h"
#include "e2e/program_under_test.h"
#include "e2e/sessions.h"
#include "e2e/storage_sessions.h"
#include "locales.h"
#include "scratch_directory.h"

namespace tarvila::e2e {
namespace {

using tarvila::test::LocaleAvailable;
using tarvila::test::ReadFile;
using tarvila::test::WriteFile;

// The database bytes the tests expect, built with Record and not taken from the program: 72 bytes
// a city, the name in the 8-bit encoding with its length in byte 0, so Москва begins with 6 and
// тверь with 5. They are compared as they stand, for the Windows program too; Typed and OnConsole
// are for the dialogue.
const std::string kMoscowRecord = Record("\xCC\xEE\xF1\xEA\xE2\xE0", 495, 1147, 12655, 2561.5);
const std::string kTverRecord = Record("\xF2\xE2\xE5\xF0\xFC", 4822, 1135, 424, 152);

// The second line answers the question "clear" asks, so the two lines of input give one prompt and
// kClearQuestion in the expected output.
const std::string kClear = "clear\nда\n";

// Тверь's five report lines in the 8-bit encoding.
const std::string kTverReport = InReport(
    "\xF2\xE2\xE5\xF0\xFC\r\n  \xD2\xE5\xEB.\xEA\xEE\xE4: 4822\r\n"
    "  \xCE\xF1\xED\xEE\xE2\xE0\xED \xE2: 1135\xE3.\r\n"
    "  \xCD\xE0\xF1\xE5\xEB\xE5\xED\xE8\xE5: 424 \xF2\xFB\xF1.\xF7\xE5\xEB.\r\n"
    "  \xCF\xEB\xEE\xF9\xE0\xE4\xFC: 152.00 \xEA\xE2.\xEA\xEC\r\n");

// One session in a scratch folder of its own. Input and output are written as UTF-8 with "."
// before decimals and converted when the case runs, while the bytes in files are compared
// unconverted. In files, "" demands an empty file and {} demands that the name be absent; a name
// left out of the list goes unchecked.
struct StorageCase {
  const char* what;
  // Fills the folder before the program starts; nullptr leaves it empty.
  std::function<void(const ScratchDirectory&)> prepare;
  std::string input;
  // Ends with ">", the prompt at which the input runs out: the sessions give no command to quit,
  // and the end of input must still give exit status 0.
  std::string output;  // after the banner
  // Files afterwards: each name with its bytes, or with no value where there
  // must be nothing of that name.
  std::vector<std::pair<std::string, std::optional<std::string>>> files;
  // Why each failed command failed, on standard error.
  std::vector<Diagnostic> diagnostics = {};
};

// Runs each case in a new ScratchDirectory, so no City.dat passes from one case to the next. The
// checks do not stop at the first mismatch: an ASSERT inside ExpectDiagnostics leaves that
// function alone, and the exit status and files are still compared.
void ExpectStorageSessions(const std::vector<StorageCase>& cases) {
  for (const StorageCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ScratchDirectory scratch;
    if (c.prepare) c.prepare(scratch);
    const RunResult result =
        RunTarvila({.input = Typed(c.input), .working_directory = scratch.path()});
    EXPECT_EQ(result.output, OnConsole(kBanner + c.output));
    ExpectDiagnostics(result.error_output, c.diagnostics);
    EXPECT_EQ(result.exit_status, 0);
    for (const auto& [name, bytes] : c.files) {
      SCOPED_TRACE(name);
      // Checks both directions: a listed file must exist, and a name without a value must not, as
      // when a failed "read" must not create City.dat.
      EXPECT_EQ(std::filesystem::exists(scratch / name), bytes.has_value());
      if (bytes) {
        EXPECT_EQ(ReadFile(scratch / name), *bytes);
      }
    }
  }
}

// Returns the preparation step for a case instead of writing at once, because the scratch folder
// does not exist yet when the table of cases is built. The lambda captures by copy, since bytes is
// often a temporary that is gone by the time the step runs.
std::function<void(const ScratchDirectory&)> Database(const std::string& bytes,
                                                      mode_t mode = 0644) {
  return [=](const ScratchDirectory& dir) {
    WriteFile(dir / "City.dat", bytes);
    // The mode is set after the writing, so 0444 cannot get in the way of WriteFile, and chmod
    // sets it exactly, whatever the umask.
    chmod((dir / "City.dat").c_str(), mode);
  };
}

// Puts a folder where the program expects its file, so that opening it fails for a reason other
// than absence or permissions. It is passed to a case by name, without a call, unlike Database.
void DatabaseFolder(const ScratchDirectory& dir) {
  std::filesystem::create_directory(dir / "City.dat");
}

// Covers the round trip and the tolerance of the loader. The file with a tail has 72 + 28 = 100
// bytes: one whole record, and 28 bytes that must not become a second city or an error. In the
// case with filled gaps, 0xEE stands in bytes 7 to 51 after the six letters of Москва and in bytes
// 54 and 55; a loader that went past the length in byte 0 would show extra letters.
TEST(StorageSession, SavesAndLoadsTheWholeList) {
  ExpectStorageSessions({
      {"save, clear and read back",
       nullptr,
       kAddMoscow + kAddTver + "save\n" + kClear + "read\nprint\n",
       ">" + kAddQuestions + ">" + kAddQuestions + ">" + kSaved + ">" + kClearQuestion + ">" +
           kLoaded + ">1. " + kMoscow + "2. " + kTver + ">",
       {{"City.dat", kMoscowRecord + kTverRecord}}},
      {"an empty list makes an empty file",
       nullptr,
       "write\n",
       ">" + kSaved + ">",
       {{"City.dat", ""}}},
      {"loading replaces the list",
       Database(kTverRecord),
       kAddMoscow + "open\nprint\n",
       ">" + kAddQuestions + ">" + kLoaded + ">1. " + kTver + ">",
       {}},
      {"an empty file is an empty list",
       Database(""),
       kAddMoscow + "read\nprint\n",
       ">" + kAddQuestions + ">" + kLoaded + ">" + kEmpty + ">",
       {}},
      {"bytes after the last whole record are ignored",
       Database(kMoscowRecord + std::string(28, '\x7F')),
       "read\nprint\n",
       ">" + kLoaded + ">1. " + kMoscow + ">",
       {}},
      {"gaps filled by another writer",
       Database(Record("\xCC\xEE\xF1\xEA\xE2\xE0", 495, 1147, 12655, 2561.5, '\xEE')),
       "read\nprint\n",
       ">" + kLoaded + ">1. " + kMoscow + ">",
       {}},
  });
}

// After a failure the list and "City.dat" are exactly as they were, and the
// program goes on.
TEST(StorageSession, AFailureChangesNothing) {
  std::string damaged = kTverRecord;
  // Byte 0 is the length of the name. The damaged record is placed after a sound one, so the
  // message must name record 2 and the length 51.
  damaged[0] = 51;
  // Where a file exists, the list in memory and the file hold different cities, so "print" tells
  // them apart: if the loader added cities as it read, Москва from the sound first record would
  // appear beside тверь. The file with mode 0444 must fail on "read" as well as on "save", hence
  // two diagnostics.
  ExpectStorageSessions({
      {"no file: the unsaved list stays",
       nullptr,
       kAddMoscow + "read\nprint\n",
       ">" + kAddQuestions + ">" + kReadFailed + ">1. " + kMoscow + ">",
       {{"City.dat", {}}},
       {{"City.dat", "No such file or directory"}}},
      {"a damaged record fails the whole load",
       Database(kMoscowRecord + damaged),
       kAddTver + "read\nprint\n",
       ">" + kAddQuestions + ">" + kReadFailed + ">1. " + kTver + ">",
       {{"City.dat", kMoscowRecord + damaged}},
       {{"City.dat", "запись 2: длина названия 51", false}}},
      {"a read-only file is neither loaded nor saved",
       Database(kMoscowRecord, 0444),
       kAddTver + "read\nsave\nprint\n",
       ">" + kAddQuestions + ">" + kReadFailed + ">" + kWriteFailed + ">1. " + kTver + ">",
       {{"City.dat", kMoscowRecord}},
       {{"City.dat", "Permission denied"}, {"City.dat", "Permission denied"}}},
      {"a folder named City.dat",
       DatabaseFolder,
       kAddTver + "read\nsave\nexport\nCity.dat\nprint\n",
       ">" + kAddQuestions + ">" + kReadFailed + ">" + kWriteFailed + ">" + kExportPrompt +
           kWriteFailed + ">1. " + kTver + ">",
       {},
       {{"City.dat", "Is a directory"},
        {"City.dat", "Is a directory"},
        {"City.dat", "Is a directory"}}},
  });
}

// Covers where a report may go: a file, the console when the name is empty, and the targets that
// must be refused. Blanks around a typed name belong to it, as " empty " shows. Reports follow one
// another with nothing between them, so тверь added twice gives kTverReport twice, and an empty
// list gives an empty file.
TEST(StorageSession, ExportsTheReport) {
  // A refused export prints kWriteFailed and returns to the prompt, so later commands in the same
  // case still run; the "read" after two refusals shows that the database can still be loaded. In
  // the last case the name is one character over the limit of 259, and the diagnostic quotes its
  // first 259 characters followed by "...".
  ExpectStorageSessions({
      {"to a file",
       nullptr,
       kAddTver + kAddTver + "export\nreport.txt\n",
       ">" + kAddQuestions + ">" + kAddQuestions + ">" + kExportPrompt +
           "База данных экспортирована в файл report.txt\r\n>",
       {{"report.txt", kTverReport + kTverReport}}},
      {"an empty list to a file",
       nullptr,
       "export\n empty \n",
       ">" + kExportPrompt + "База данных экспортирована в файл  empty \r\n>",
       // Windows drops the blanks at the end of a file name.
       {{Program().windows ? " empty" : " empty ", ""}}},
      // A report over the database would destroy it, by whatever name.
      {"over the database file",
       Database(kMoscowRecord),
       kAddTver + "export\nCity.dat\nexport\n./City.dat\nread\n",
       ">" + kAddQuestions + ">" + kExportPrompt + kWriteFailed + ">" + kExportPrompt +
           kWriteFailed + ">" + kLoaded + ">",
       {{"City.dat", kMoscowRecord}},
       {{"City.dat", "это файл базы данных", false},
        {"./City.dat", "это файл базы данных", false}}},
      {"over the database through a second name",
       [](const ScratchDirectory& dir) {
         WriteFile(dir / "City.dat", kMoscowRecord);
         // A hard link gives the same file a second name, so comparing paths cannot reveal it; the
         // program has to recognise the file itself. The link needs City.dat to exist first.
         std::filesystem::create_hard_link(dir / "City.dat", dir / "report.txt");
       },
       kAddTver + "export\nreport.txt\n",
       ">" + kAddQuestions + ">" + kExportPrompt + kWriteFailed + ">",
       {{"City.dat", kMoscowRecord}, {"report.txt", kMoscowRecord}},
       {{"report.txt", "это файл базы данных", false}}},
      {"to the console in its own encoding",
       nullptr,
       kAddTver + "export\n\n",
       ">" + kAddQuestions + ">" + kExportPrompt +
           "тверь\r\n  Тел.код: 4822\r\n  Основан в: 1135г.\r\n  Население: 424 тыс.чел.\r\n"
           "  Площадь: 152.00 кв.км\r\nБаза данных экспортирована в файл \r\n>",
       {}},
      {"to a full disk",
       nullptr,
       kAddTver + "export\n/dev/full\n",
       ">" + kAddQuestions + ">" + kExportPrompt + kWriteFailed + ">",
       {},
       {{"/dev/full", "No space left on device"}}},
      {"to a missing folder",
       nullptr,
       kAddTver + "export\nnone/report.txt\n",
       ">" + kAddQuestions + ">" + kExportPrompt + kWriteFailed + ">",
       {{"none", {}}},
       {{"none/report.txt", "No such file or directory"}}},
      {"a name of 260 characters",
       nullptr,
       "export\n" + std::string(260, 'n') + "\n",
       ">" + kExportPrompt + kWriteFailed + ">",
       {},
       {{std::string(259, 'n') + "...", "имя файла длиннее 259 знаков", false}}},
  });
}

// The console encoding follows the locale: тверь is D4 D7 C5 D2 D8 here, against F2 E2 E5 F0 FC in
// a report file.
TEST(StorageSession, ExportsToAKoi8ConsoleInItsEncoding) {
  if (Program().windows) GTEST_SKIP() << "the Windows program's encodings are wine's code pages";
  if (!LocaleAvailable("ru_RU.KOI8-R")) GTEST_SKIP() << "locale ru_RU.KOI8-R is not generated";
  // The input is already in KOI8-R and so bypasses Typed, which would convert it from UTF-8.
  const RunResult result = RunTarvila({
      .input = "add\n\xD4\xD7\xC5\xD2\xD8\n4822\n1135\n424\n152\nexport\n\n",
      .environment = {"LC_ALL=ru_RU.KOI8-R"},
  });
  // The area is entered as 152 and shown as 152,00, with the decimal comma of this locale.
  const std::string koi8_tver_lines =
      "\xD4\xD7\xC5\xD2\xD8\r\n  \xF4\xC5\xCC.\xCB\xCF\xC4: 4822\r\n"
      "  \xEF\xD3\xCE\xCF\xD7\xC1\xCE \xD7: 1135\xC7.\r\n"
      "  \xEE\xC1\xD3\xC5\xCC\xC5\xCE\xC9\xC5: 424 \xD4\xD9\xD3.\xDE\xC5\xCC.\r\n"
      "  \xF0\xCC\xCF\xDD\xC1\xC4\xD8: 152,00 \xCB\xD7.\xCB\xCD\r\n";
  // Looks for the report inside the output and leaves the dialogue around it unchecked.
  EXPECT_NE(result.output.find(koi8_tver_lines), std::string::npos);
  EXPECT_EQ(result.exit_status, 0);
}

// The limit on file size stands in for a full disk: every write past it fails.
TEST(StorageSession, AFullDiskLeavesTheOldDatabase) {
  const ScratchDirectory scratch;
  WriteFile(scratch / "City.dat", kMoscowRecord + kTverRecord);
  // The limit lies between the old database and the new one: two records take 144 bytes, three
  // take 216, over 200. The report of three cities, nearly 100 bytes each, is over it too, so both
  // "save" and "export" fail, while the list keeps its three cities.
  const RunResult result = RunTarvila({
      .input = Typed("read\n" + kAddTver + "save\nexport\nreport.txt\nprint\n"),
      .file_size_limit = 200,
      .working_directory = scratch.path(),
  });
  EXPECT_EQ(result.output, OnConsole(kBanner + ">" + kLoaded + ">" + kAddQuestions + ">" +
                                     kWriteFailed + ">" + kExportPrompt + kWriteFailed + ">1. " +
                                     kMoscow + "2. " + kTver + "3. " + kTver + ">"));
  EXPECT_EQ(ReadFile(scratch / "City.dat"), kMoscowRecord + kTverRecord);
  // No temporary file may remain after the failed save. A report.txt does remain from the failed
  // export; its content is not checked.
  EXPECT_EQ(scratch.Entries(), (std::vector<std::string>{"City.dat", "report.txt"}));
}

// The group-shared folder of a team: City.dat belongs to one member, another
// member reads, adds and saves, and the first can still load what was saved.
TEST(StorageSession, AnotherMemberOfTheGroupSavesAndTheOwnerStillLoads) {
  if (Program().windows) GTEST_SKIP() << "wine's prefix belongs to the user who made it";
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
  // Bare numbers suffice: chown needs no accounts with these ids.
  constexpr unsigned kOwner = 1001, kOther = 1002, kTeam = 2000;
  const ScratchDirectory scratch;
  // Both users must be able to pass through the parent folder to reach the shared one.
  chmod(scratch.path().c_str(), 0755);
  const std::string folder = scratch / "shared";
  std::filesystem::create_directory(folder);
  ASSERT_EQ(chown(folder.c_str(), 0, kTeam), 0);
  // Group write permission on the folder lets members create and replace files in it. It is set
  // explicitly because the umask may have removed it in create_directory.
  ASSERT_EQ(chmod(folder.c_str(), 0775), 0);
  WriteFile(folder + "/City.dat", kMoscowRecord);
  ASSERT_EQ(chown((folder + "/City.dat").c_str(), kOwner, kTeam), 0);
  ASSERT_EQ(chmod((folder + "/City.dat").c_str(), 0664), 0);

  // This run must come first: it leaves тверь in the file for the owner's run to find.
  const RunResult other = RunTarvila({.input = Typed("read\n" + kAddTver + "save\n"),
                                      .working_directory = folder,
                                      .as_user = RunOptions::User{kOther, kOther, {kTeam}}});
  EXPECT_EQ(other.output,
            OnConsole(kBanner + ">" + kLoaded + ">" + kAddQuestions + ">" + kSaved + ">"));
  const RunResult owner = RunTarvila({.input = Typed("read\nprint\n"),
                                      .working_directory = folder,
                                      .as_user = RunOptions::User{kOwner, kOwner, {kTeam}}});
  EXPECT_EQ(owner.output,
            OnConsole(kBanner + ">" + kLoaded + ">1. " + kMoscow + "2. " + kTver + ">"));
  struct stat status {};
  ASSERT_EQ(stat((folder + "/City.dat").c_str(), &status), 0);
  // A new file created by the other member would belong to 1002, so a save that replaces City.dat
  // has to leave the owner, group and mode as they were.
  EXPECT_EQ(status.st_uid, kOwner);
  EXPECT_EQ(status.st_gid, kTeam);
  EXPECT_EQ(status.st_mode & 07777, 0664u);
  // City.dat must be the sole entry, with no temporary file left in the team's folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

// Another program holds City.dat locked all along. A script's command waits a
// few seconds, then fails with its line and why; the list stays, and what
// the lock allows still works.
TEST(StorageSession, ALockThatAnotherProgramKeepsEndsTheWaitAfterItsLimit) {
  // These cases have their own table and loop because the lock must last through the whole run;
  // one taken in StorageCase::prepare would be released when that function returned.
  struct Case {
    const char* what;
    // A shared lock still lets the program read but not save; an exclusive one stops reading as
    // well.
    bool exclusive;
    std::string input;
    std::string output;  // after the banner
    std::vector<Diagnostic> diagnostics;
  };
  // The reason is in the program's own words, so from_system is false and the whole line is
  // compared on Windows too.
  const Diagnostic busy{"City.dat", "файл занят другой программой", false};
  const std::vector<Case> cases = {
      // A shared lock needs no right to write the file.
      {"a save while another reads",
       false,
       kAddTver + "save\nprint\nread\nprint\n",
       ">" + kAddQuestions + ">" + kWriteFailed + ">1. " + kTver + ">" + kLoaded + ">1. " +
           kMoscow + ">",
       {busy}},
      {"a load while another saves",
       true,
       kAddTver + "read\nprint\n",
       ">" + kAddQuestions + ">" + kReadFailed + ">1. " + kTver + ">",
       {busy}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScratchDirectory scratch;
    WriteFile(scratch / "City.dat", kMoscowRecord);
    // Taken after the file is written and before the program starts. Being declared after scratch,
    // it is destroyed first, so the lock is released before the folder goes.
    const HeldLock other(scratch / "City.dat", c.exclusive);
    const RunResult result =
        RunTarvila({.input = Typed(c.input), .working_directory = scratch.path()});
    EXPECT_EQ(result.output, OnConsole(kBanner + c.output));
    ExpectDiagnostics(result.error_output, c.diagnostics);
    EXPECT_EQ(result.exit_status, 0);
    // In the first case the list held тверь when "save" failed, so an unchanged Москва shows that
    // nothing of it reached the file.
    EXPECT_EQ(ReadFile(scratch / "City.dat"), kMoscowRecord);
    EXPECT_EQ(scratch.Entries(), std::vector<std::string>{"City.dat"});
  }
}

}  // namespace
}  // namespace tarvila::e2e
