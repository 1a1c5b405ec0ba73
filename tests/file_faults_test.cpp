// Every file operation of a save, a load and an export, made to fail in turn:
// the session must answer with its one line, keep the list and "City.dat"
// whole, leave no temporary file, and go on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "city_fixtures.h"
#include "faulty_file_system.h"
#include "memory_streams.h"
#include "scratch_directory.h"
#include "session/tarvila.h"
#include "storage/database_file.h"
#include "test_console.h"
#include "test_files.h"

namespace tarvila::test {
namespace {

// A failure of the device, and a temporary file or a rename refused by the
// place, in the system's own codes.
#ifdef _WIN32
constexpr int kFailed = 29;   // ERROR_WRITE_FAULT
constexpr int kRefused = 32;  // ERROR_SHARING_VIOLATION
#else
constexpr int kFailed = EIO;
constexpr int kRefused = EBUSY;
#endif

const Cities kOldList = ListOf({City("old", 1, 2, 3, 4), City("older", 5, 6, 7, 8)});
const Cities kNewList = ListOf({City("new", 9), City("newer", 10), City("newest", 11)});

struct Failure {
  FileOperation kind;
  int number;
  int error;
};

struct Scenario {
  const char* what;
  std::function<void(const ScratchDirectory&)> prepare;  // beside an old City.dat
  Cities list;                                           // at the start of the session
  std::string input;
  std::string success;  // the command's answer
  std::string failure;
  std::vector<Failure> standing;  // in every run, the one without failures too
  bool loads = false;             // the list becomes the old City.dat's
  bool saves = false;             // City.dat becomes the list's, or may after a failure
};

// One session of a scenario, in a folder of its own, with a failure or none.
struct SessionRun {
  SessionRun(const Scenario& scenario, std::optional<Failure> failure)
      : files(TestFileSystem(), scratch.path()) {
    WriteFile(scratch / "City.dat", DatabaseImage(kOldList));
    if (scenario.prepare) scenario.prepare(scratch);
    for (const Failure& f : scenario.standing) files.FailAt(f.kind, f.number, f.error);
    if (failure) files.FailAt(failure->kind, failure->number, failure->error);
    TestConsole console({scenario.input});
    Session session{.dialogue = console.dialogue, .files = files, .cities = scenario.list};
    MemorySink error_output;
    EXPECT_EQ(RunSession(session, {error_output, u"\n"}), 0);
    written = console.Written();
    list = Contents(session.cities);
  }

  const ScratchDirectory scratch;
  FaultyFileSystem files;
  std::string written;
  std::vector<TCity> list;
};

bool IsStanding(const Scenario& scenario, FileOperation kind, int number) {
  return std::any_of(scenario.standing.begin(), scenario.standing.end(),
                     [&](const Failure& f) { return f.kind == kind && f.number == number; });
}

// Runs the scenario once without failures to count its operations, then once
// for each of them failing; adds the number of failure points to `points`.
void ExpectEveryFailureAnswered(const Scenario& scenario, int& points) {
  SCOPED_TRACE(scenario.what);
  const SessionRun unhurt(scenario, std::nullopt);
  const std::string old_image = DatabaseImage(kOldList);
  const std::string new_image = DatabaseImage(scenario.list);
  EXPECT_EQ(ReadFile(unhurt.scratch / "City.dat"), scenario.saves ? new_image : old_image);
  EXPECT_EQ(unhurt.list, Contents(scenario.loads ? kOldList : scenario.list));
  const std::size_t answer = unhurt.written.find(scenario.success);
  ASSERT_NE(answer, std::string::npos) << unhurt.written;
  std::string failed = unhurt.written;
  failed.replace(answer, scenario.success.size(), scenario.failure);
  const std::vector<std::string> entries = unhurt.scratch.Entries();

  for (const FileOperation kind : kFileOperations) {
    for (int number = 1; number <= unhurt.files.Count(kind); ++number) {
      if (IsStanding(scenario, kind, number)) continue;
      SCOPED_TRACE(std::string(NameOf(kind)) + " #" + std::to_string(number));
      ++points;
      const SessionRun run(scenario, Failure{kind, number, kFailed});
      EXPECT_EQ(run.written, failed);
      EXPECT_EQ(run.list, Contents(scenario.list));
      const auto expect_whole = [&] {
        const std::optional<std::string> database = ReadFile(run.scratch / "City.dat");
        EXPECT_TRUE(database == old_image || (scenario.saves && database == new_image))
            << "City.dat of " << (database ? database->size() : 0) << " bytes";
      };
      expect_whole();
      // A save in place whose journal could not be removed has failed: the
      // next open takes the old content back from the journal.
      EXPECT_NO_THROW(LoadCities(TestFileSystem(), TypedPath(run.scratch / "City.dat")));
      expect_whole();
      // No temporary file or journal; an export's report may be there or not.
      for (const std::string& name : run.scratch.Entries()) {
        EXPECT_NE(std::find(entries.begin(), entries.end(), name), entries.end()) << name;
      }
    }
  }
}

void LinkTheDatabase(const ScratchDirectory& dir) {
  std::filesystem::create_hard_link(dir / "City.dat", dir / "Link.dat");
}

const std::string kSaved = "База данных сохранена в файл City.dat\r\n";
const std::string kWriteFailed = "Ошибка записи в файл!\r\n";

Scenario SaveScenario(const char* what) {
  return {.what = what,
          .list = kNewList,
          .input = "save\nprint\n",
          .success = kSaved,
          .failure = kWriteFailed,
          .saves = true};
}

TEST(FileFaults, EveryFailurePointOfSaveReadAndExport) {
  Scenario linked = SaveScenario("save in place: a file with a second link");
  linked.prepare = LinkTheDatabase;
  Scenario rename_refused = SaveScenario("save in place after the rename was refused");
  rename_refused.standing = {{FileOperation::kRename, 1, kRefused}};
  Scenario temporary_refused = SaveScenario("save in place after the temporary file was refused");
  temporary_refused.standing = {{FileOperation::kOpen, 1, kRefused}};
  const std::vector<Scenario> scenarios = {
      SaveScenario("save by rename"),
      linked,
      rename_refused,
      temporary_refused,
      // What "print" would show differs; "?" shows the session going on.
      {.what = "read",
       .list = kNewList,
       .input = "read\n?\n",
       .success = "База данных загружена из файла City.dat\r\n",
       .failure = "Ошибка чтения файла!\r\n",
       .loads = true},
      {.what = "export",
       .list = kNewList,
       .input = "export\nreport.txt\nprint\n",
       .success = "База данных экспортирована в файл report.txt\r\n",
       .failure = kWriteFailed},
  };
  int failure_points = 0;
  for (const Scenario& scenario : scenarios) ExpectEveryFailureAnswered(scenario, failure_points);
  RecordProperty("FailurePoints", failure_points);
  std::printf("failure points covered: %d\n", failure_points);
}

}  // namespace
}  // namespace tarvila::test
