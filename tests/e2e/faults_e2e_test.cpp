// The program under faults and loads a user can bring about: hostile input,
// a reader that goes away, a process killed in the middle of a save, and very
// large inputs and files. Nothing may crash, hang or lose a saved database.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/child_process.h"
#include "e2e/program_under_test.h"
#include "e2e/sessions.h"
#include "e2e/storage_sessions.h"
#include "scratch_directory.h"

namespace tarvila::e2e {
namespace {

using tarvila::test::ReadFile;
using tarvila::test::WriteFile;

const std::string kInvalid = "Неверная команда!\r\n";

// A city as "print" shows it at `number`, for names without Cyrillic letters.
std::string ShownCity(int number, const std::string& name, const std::string& numbers) {
  return std::to_string(number) + ". " + name + "\r\n" + numbers;
}

const std::string kZeroNumbers =
    "  Тел.код: 0\r\n  Основан в: 0г.\r\n  Население: 0 тыс.чел.\r\n  Площадь: 0.00 кв.км\r\n\r\n";

constexpr const char* kNoInvalidBytes =
    "the Windows program's streams are Windows-1251, where these bytes are letters";

// NUL is a control character like any other; an invalid UTF-8 byte becomes
// "?" in a name and U+FFFD in other text.
TEST(FaultSession, NulAndInvalidBytesInEveryAnswer) {
  if (Program().windows) GTEST_SKIP() << kNoInvalidBytes;
  const std::string nul(1, '\0');
  ExpectSessions({
      {"command lines", "he" + nul + "lp\n\xFF\nexit\n", ">" + kInvalid + ">" + kInvalid + ">"},
      {"a name keeps NUL; an invalid byte becomes ?", "add\nA" + nul + "b\xFF\n0\n0\n0\n0\nprint\n",
       ">" + kAddQuestions + ">" + ShownCity(1, "A" + nul + "b?", kZeroNumbers) + ">"},
      // append, not `"..." + std::string&&`: g++ 12 -O3 -Wrestrict false positive (GCC bug 105329).
      {"NUL ends a number; the rest of its line is passed over",
       "add\nq\n4" + nul + "zz\n0\n0\n0\nprint\n",
       ">" + kAddQuestions + ">" +
           ShownCity(1, "q",
                     std::string("  Тел.код: 4").append(kZeroNumbers, kZeroNumbers.find("\r\n"))) +
           ">"},
      {"an invalid byte breaks a number", "add\nq\n\xFF\nprint\n",
       ">" + kAddQuestions.substr(0, kAddQuestions.find("Введите год")) + kInputError + ">" +
           ShownCity(1, "q", kZeroNumbers) + ">"},
      {"del and sort pass over a leading NUL",
       "add\nq\n0\n0\n0\n0\nsort\n" + nul + "3\n1" + nul + "\ndel\n" + nul + "1\nprint\n",
       ">" + kAddQuestions + ">" + kSortMenus + ">" + kDelQuestion + ">" + kEmpty + ">"},
      {"del and sort refuse an invalid byte", "add\nq\n0\n0\n0\n0\nsort\n\xFF\ndel\n\xFF\nprint\n",
       ">" + kAddQuestions + ">" + kSortMenus.substr(0, kSortMenus.find("Выберите направление")) +
           kInputError + ">" + kDelQuestion + kInputError + ">" + ShownCity(1, "q", kZeroNumbers) +
           ">"},
      {"find: NUL matches a name holding one",
       "add\na" + nul + "\n0\n0\n0\n0\nfind\n" + nul + "\nfind\n\xFF\n",
       ">" + kAddQuestions + ">" + kFindPrompt + "a" + nul + "\r\n" + kZeroNumbers + ">" +
           kFindPrompt + ">"},
      {"clear wants exactly да",
       "add\nq\n0\n0\n0\n0\nclear\nда" + nul + "\n\xD0\xB4\xFF\nда\nprint\n",
       ">" + kAddQuestions + ">" + kClearQuestion + ">" + kEmpty + ">"},
      {"no file name holds NUL",
       "export\nr" + nul + "x\n",
       ">" + kExportPrompt + kWriteFailed + ">",
       {{"r" + nul + "x", "Invalid argument"}}},
  });
}

// The file is named by the bytes typed; the byte that is no character is
// shown as U+FFFD.
TEST(FaultSession, AnExportNameWithAnInvalidByteNamesTheFileAsTyped) {
  if (Program().windows) GTEST_SKIP() << kNoInvalidBytes;
  const ScratchDirectory scratch;
  const RunResult result =
      RunTarvila({.input = "export\n\xFF\n", .working_directory = scratch.path()});
  EXPECT_EQ(result.output,
            kBanner + ">" + kExportPrompt + "База данных экспортирована в файл \uFFFD\r\n>");
  EXPECT_EQ(scratch.Entries(), std::vector<std::string>{"\xFF"});
}

// A line far longer than any input block, at every kind of question.
TEST(FaultSession, FiftyMegabyteLines) {
  const std::string huge(50'000'000, 'x');
  ExpectSessions({
      {"as a command", huge + "\nexit\n", ">" + kInvalid + ">"},
      {"as a name", "add\n" + huge + "\n0\n0\n0\n0\nprint\n",
       ">" + kAddQuestions + ">" + ShownCity(1, std::string(50, 'x'), kZeroNumbers) + ">"},
      {"as a number", "add\nq\n" + huge + "\nprint\n",
       ">" + kAddQuestions.substr(0, kAddQuestions.find("Введите год")) + kInputError + ">" +
           ShownCity(1, "q", kZeroNumbers) + ">"},
      {"as a search text", "add\nq\n0\n0\n0\n0\nfind\n" + huge + "\n",
       ">" + kAddQuestions + ">" + kFindPrompt + ">"},
      {"as a file name",
       "export\n" + huge + "\n",
       ">" + kExportPrompt + kWriteFailed + ">",
       {{std::string(259, 'x') + "...", "имя файла длиннее 259 знаков", false}}},
  });
}

// Commands that allocate and give back: adding, showing, finding, deleting.
constexpr std::string_view kRound = "add\nq\n1\n2\n3\n4\nprint\nfind\nq\nhelp\nno\ndel\n1\n";
constexpr int kCommandsARound = 6;
// The last command's answer, found nowhere before it.
const std::string kLastAnswer = "1. last\r\n" + kZeroNumbers + ">";

std::size_t PeakMemoryAfterCommands(int commands) {
  std::string input;
  for (int i = 0; i < commands / kCommandsARound; ++i) input += kRound;
  input += "add\nlast\n0\n0\n0\n0\nprint\n";
  // AddressSanitizer would hold freed memory back to catch its reuse.
  const RunResult result =
      RunTarvila({.input = input,
                  .environment = {"LC_ALL=C.UTF-8", "ASAN_OPTIONS=quarantine_size_mb=0"},
                  .measure_memory_at = kLastAnswer});
  EXPECT_TRUE(result.output.ends_with(kLastAnswer));
  EXPECT_EQ(result.error_output, "");
  EXPECT_EQ(result.exit_status, 0);
  return result.peak_resident_kb;
}

TEST(FaultSession, MemoryDoesNotGrowWithTheNumberOfCommands) {
  if (Program().windows) GTEST_SKIP() << "the peak is read from /proc, where wine is the process";
  const std::size_t few_kb = PeakMemoryAfterCommands(6'000);
  const std::size_t many_kb = PeakMemoryAfterCommands(100'002);
  RecordProperty("PeakKilobytesAfter6000Commands", std::to_string(few_kb));
  RecordProperty("PeakKilobytesAfter100002Commands", std::to_string(many_kb));
  EXPECT_GT(few_kb, 0u);
  EXPECT_LT(many_kb, few_kb + 512) << few_kb << " kB after 6,000 commands";
}

// As `tarvila < script | head` does: the reader has what it wanted, and the
// program ends as the system ends a writer to a closed pipe, with nothing on
// standard error and the status a shell shows for SIGPIPE.
TEST(FaultSession, AReaderGoingAwayEndsItQuietly) {
  std::string input;
  for (int i = 0; i < 20'000; ++i) input += "help\n";
  struct ReaderCase {
    const char* what;
    RunOptions options;
  };
  const std::vector<ReaderCase> cases = {
      {"before the banner", {.input = "help\nhelp\n", .close_output_early = true}},
      {"in the middle of the output", {.input = input, .close_output_after = 100'000}},
      {"before the usage", {.arguments = {"--help"}, .close_output_early = true}},
  };
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult result = RunTarvila(c.options);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.error_output, "");
    if (Program().windows) {
      EXPECT_EQ(result.exit_status, 141);
    } else {
      EXPECT_EQ(result.signal, SIGPIPE);
    }
  }
}

// A full disk can strike at any write of a large save: at its first byte, at
// the border between two blocks of records, in the middle, or at its last byte.
TEST(FaultSession, AFullDiskAnywhereInALargeSaveLeavesTheOldDatabase) {
  std::string old_database;
  for (int i = 0; i < 100'000; ++i) old_database += Record("city", 1, 2, i, 3);
  const std::uint64_t new_size = old_database.size() + 72;
  for (const std::uint64_t limit :
       {std::uint64_t{0}, std::uint64_t{2 * 1024 * 72}, new_size / 2, new_size - 1}) {
    SCOPED_TRACE(limit);
    const ScratchDirectory scratch;
    WriteFile(scratch / "City.dat", old_database);
    const RunResult result = RunTarvila({.input = "read\nadd\nq\n0\n0\n0\n0\nsave\nsave\n",
                                         .file_size_limit = limit,
                                         .working_directory = scratch.path()});
    EXPECT_EQ(result.output, OnConsole(kBanner + ">" + kLoaded + ">" + kAddQuestions + ">" +
                                       kWriteFailed + ">" + kWriteFailed + ">"));
    EXPECT_TRUE(ReadFile(scratch / "City.dat") == old_database);
    EXPECT_EQ(scratch.Entries(), std::vector<std::string>{"City.dat"});
  }
}

struct Kills {
  int torn = 0;                  // City.dat in neither order
  int temporary_files_left = 0;  // by a save cut short on its way to a rename
  int rolled_back = 0;           // saves in place that the next read undid
};

struct KillLoop {
  int cities = 100'000;
  int kills = 40;
  // Each kill falls at a random moment of its share of the time an unhurt
  // session takes.
  unsigned seed = 20261215;
  // A session reads the database again after each kill, as the next user
  // would, before the file is looked at: a save in place that was cut short
  // is undone there.
  bool read_again = false;
};

const std::string kRolledBackNote =
    "tarvila: City.dat: сохранение было прервано; прежнее содержимое файла восстановлено из "
    "журнала";

// Kills sessions of ten saves of a large list at moments spread over the time
// an unhurt one takes; `prepare` makes what lies beside City.dat. Before each
// save the list is sorted the other way round, so that every save changes
// every record of the file, and the file is always one order or the other.
Kills KillSaves(const std::function<void(const ScratchDirectory&)>& prepare,
                const KillLoop& loop = {}) {
  const std::string old_database = ByPopulation(loop.cities);
  const std::string new_database = ByPopulation(loop.cities, true);
  std::string input = "read\n";
  // By population, descending then ascending.
  for (int i = 0; i < 5; ++i) input += "sort\n3\n1\nsave\nsort\n3\n0\nsave\n";
  const auto start = std::chrono::steady_clock::now();
  {
    const ScratchDirectory scratch;
    WriteFile(scratch / "City.dat", old_database);
    prepare(scratch);
    RunTarvila({.input = input, .working_directory = scratch.path()});
    EXPECT_TRUE(ReadFile(scratch / "City.dat") == old_database);
  }
  const auto session_time = std::chrono::steady_clock::now() - start;
  std::mt19937 random(loop.seed);
  Kills kills;
  for (int i = 0; i < loop.kills; ++i) {
    const ScratchDirectory scratch;
    WriteFile(scratch / "City.dat", old_database);
    prepare(scratch);
    const std::vector<std::string> entries = scratch.Entries();
    const double share = (i + std::uniform_real_distribution<double>(0, 1)(random)) / loop.kills;
    const auto moment = std::chrono::duration_cast<std::chrono::microseconds>(session_time * share);
    RunTarvila({.input = input, .working_directory = scratch.path(), .kill_after = moment});
    if (loop.read_again) {
      const RunResult next = RunTarvila({.input = "read\n", .working_directory = scratch.path()});
      EXPECT_EQ(next.output, OnConsole(kBanner + ">" + kLoaded + ">"))
          << "status " << next.exit_status << ", signal " << next.signal << ", timed out "
          << next.timed_out << ": " << next.error_output;
      if (next.error_output == Typed(kRolledBackNote) + Program().message_line_end) {
        ++kills.rolled_back;
      } else {
        EXPECT_EQ(next.error_output, "");
      }
    }
    const std::optional<std::string> database = ReadFile(scratch / "City.dat");
    if (database != old_database && database != new_database) ++kills.torn;
    if (scratch.Entries() != entries) ++kills.temporary_files_left;
  }
  return kills;
}

// Killing the process is the harshest interruption of a save: nothing of the
// program runs afterwards. Renamed into place, "City.dat" must still be one
// database or the other.
TEST(FaultSession, AKilledSaveLeavesTheOldOrTheNewDatabase) {
  const Kills kills = KillSaves([](const ScratchDirectory&) {});
  EXPECT_EQ(kills.torn, 0);
  RecordProperty("KilledWhileSaving", kills.temporary_files_left);
  std::printf("saves by rename killed: 40, torn City.dat: %d, temporary files left: %d\n",
              kills.torn, kills.temporary_files_left);
}

void LinkTheDatabase(const ScratchDirectory& dir) {
  std::filesystem::create_hard_link(dir / "City.dat", dir / "Link.dat");
}

// A file with a second name is written in place: a kill in the middle of the
// writing leaves its journal, and the next read puts the old database back
// from it. Whatever the moment, that read finds one database or the other,
// and leaves no journal.
TEST(FaultSession, AKilledSaveInPlaceIsUndoneByTheNextRead) {
  const Kills kills = KillSaves(LinkTheDatabase, {.read_again = true});
  EXPECT_EQ(kills.torn, 0);
  EXPECT_EQ(kills.temporary_files_left, 0);
  RecordProperty("RolledBackInPlace", kills.rolled_back);
  std::printf("in-place saves killed: 40, torn City.dat: %d, undone by the next read: %d\n",
              kills.torn, kills.rolled_back);
}

// The same at a million cities and as many kills as asked for
// (TARVILA_KILLS, 100 by default): minutes, not for every run of the suite.
TEST(FaultSession, DISABLED_AMillionCitiesKilledInPlace) {
  const char* asked = std::getenv("TARVILA_KILLS");
  const KillLoop loop{
      .cities = 1'000'000, .kills = asked ? std::atoi(asked) : 100, .read_again = true};
  const Kills kills = KillSaves(LinkTheDatabase, loop);
  EXPECT_EQ(kills.torn, 0);
  EXPECT_EQ(kills.temporary_files_left, 0);
  std::printf(
      "in-place saves of 1,000,000 cities killed: %d, torn City.dat: %d, undone by the "
      "next read: %d\n",
      loop.kills, kills.torn, kills.rolled_back);
}

// In place, too, a limit on file size leaves the old database whole, found
// by the reservation of the file or by the journal's, which is as large as
// all that the save overwrites and may be larger than the new file.
TEST(FaultSession, AFullDiskInPlaceLeavesTheOldDatabase) {
  std::string old_database;
  for (int i = 0; i < 10'000; ++i) old_database += Record("city", 1, 2, i, 3);
  struct Case {
    const char* what;
    std::string input;
    std::string output;  // after "read"
    std::uint64_t limit;
  };
  const std::vector<Case> cases = {
      // A city added: the journal holds the old length alone, the file grows.
      {"the file's", "add\nq\n0\n0\n0\n0\nsave\n", kAddQuestions, old_database.size() + 71},
      // The first city deleted: every record after it changes.
      {"the journal's", "del\n1\nsave\n", kDelQuestion, old_database.size() - 72},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScratchDirectory scratch;
    WriteFile(scratch / "City.dat", old_database);
    std::filesystem::create_hard_link(scratch / "City.dat", scratch / "Link.dat");
    const RunResult result = RunTarvila({.input = "read\n" + c.input,
                                         .file_size_limit = c.limit,
                                         .working_directory = scratch.path()});
    EXPECT_EQ(result.output,
              OnConsole(kBanner + ">" + kLoaded + ">" + c.output + ">" + kWriteFailed + ">"));
    EXPECT_TRUE(ReadFile(scratch / "City.dat") == old_database);
    EXPECT_EQ(scratch.Entries(), (std::vector<std::string>{"City.dat", "Link.dat"}));
  }
}

// A save that a signal interrupts on its way to the rename ends the program
// as the signal would, but takes its half-written temporary file with it:
// every signal whose default action ends the process, those that dump core
// too. The signal goes as the temporary file appears; a run in which the
// save still ended first, the watcher having waited its turn for a
// processor, shows nothing and is made again.
TEST(FaultSession, ASignalInTheMiddleOfASaveLeavesNoTemporaryFile) {
  if (Program().windows) GTEST_SKIP() << "these signals are POSIX's";
  const std::string old_database = ByPopulation(300'000);
  const std::string new_database = ByPopulation(300'000, true);
  const int signals[] = {SIGINT, SIGTERM, SIGHUP,
                         // Ctrl+\ and ulimit -t, which dump core.
                         SIGQUIT, SIGXCPU,
                         // timeout -s ALRM, the timers of setitimer.
                         SIGALRM, SIGVTALRM, SIGPROF,
                         // The first and the last real-time signal.
                         SIGRTMIN, SIGRTMAX};
  for (const int signal : signals) {
    SCOPED_TRACE(strsignal(signal));
    std::optional<ScratchDirectory> scratch;
    const RunResult result = RunUntilSignalled(
        {.input = "read\nsort\n3\n1\nsave\n", .signal_on_file = {{signal, "City.dat."}}},
        [&](const ScratchDirectory& folder) { WriteFile(folder / "City.dat", old_database); },
        scratch);
    ASSERT_TRUE(result.signal_sent);
    EXPECT_EQ(result.signal, signal);
    EXPECT_EQ(scratch->Entries(), std::vector<std::string>{"City.dat"});
    const std::optional<std::string> database = ReadFile(*scratch / "City.dat");
    EXPECT_TRUE(database == old_database || database == new_database);
  }
}

// Neither a pipe nor a device is a database: reading one keeps the list, and
// an export to a pipe that nobody reads is refused at once, not waited for.
TEST(FaultSession, PipesAndDevicesInPlaceOfFiles) {
  if (Program().windows) GTEST_SKIP() << "named pipes and /dev are POSIX's";
  for (const bool device : {false, true}) {
    SCOPED_TRACE(device ? "a link to /dev/zero" : "a named pipe");
    const ScratchDirectory scratch;
    if (device) {
      std::filesystem::create_symlink("/dev/zero", scratch / "City.dat");
    } else {
      ASSERT_EQ(mkfifo((scratch / "City.dat").c_str(), 0644), 0);
    }
    ASSERT_EQ(mkfifo((scratch / "pipe").c_str(), 0644), 0);
    const RunResult result = RunTarvila({.input = "add\nq\n0\n0\n0\n0\nread\nexport\npipe\nprint\n",
                                         .working_directory = scratch.path(),
                                         .timeout_seconds = 10});
    EXPECT_EQ(result.output,
              OnConsole(kBanner + ">" + kAddQuestions + ">" + kReadFailed + ">" + kExportPrompt +
                        kWriteFailed + ">" + ShownCity(1, "q", kZeroNumbers) + ">"));
    EXPECT_FALSE(result.timed_out);
  }
}

// The system's rule for links in shared sticky folders (fs.protected_symlinks),
// set for the length of a test.
class ProtectedSymlinks {
 public:
  ProtectedSymlinks() : old_(ReadFile(kSetting).value_or("")) {
    set_ = !old_.empty() && Write("1\n");
  }
  ~ProtectedSymlinks() {
    if (set_) Write(old_);
  }
  bool set() const { return set_; }

 private:
  static constexpr const char* kSetting = "/proc/sys/fs/protected_symlinks";
  static bool Write(const std::string& value) {
    std::FILE* file = std::fopen(kSetting, "w");
    if (file == nullptr) return false;
    const bool written = std::fputs(value.c_str(), file) >= 0;
    return std::fclose(file) == 0 && written;
  }
  std::string old_;
  bool set_ = false;
};

// Another user plants City.dat -> ../victim.dat in a shared sticky folder.
// The system refuses to follow such a link for anyone but its owner; a save
// must not follow it by itself either, whoever runs it.
TEST(FaultSession, ALinkAnotherUserPlantedIsNotFollowed) {
  if (Program().windows) GTEST_SKIP() << "wine's prefix belongs to the user who made it";
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant a link as another user";
  const ProtectedSymlinks rule;
  if (!rule.set()) GTEST_SKIP() << "cannot set fs.protected_symlinks here";
  constexpr unsigned kVictim = 1001, kPlanter = 65534;
  const std::string victim_database = Record("victim", 1, 2, 3, 4);
  for (const unsigned saver : {0u, kVictim}) {
    SCOPED_TRACE(saver == 0 ? "root saves" : "the victim saves");
    const ScratchDirectory scratch;
    chmod(scratch.path().c_str(), 0755);
    WriteFile(scratch / "victim.dat", victim_database);
    ASSERT_EQ(chown((scratch / "victim.dat").c_str(), kVictim, kVictim), 0);
    const std::string shared = scratch / "shared";
    std::filesystem::create_directory(shared);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    std::filesystem::create_symlink("../victim.dat", shared + "/City.dat");
    ASSERT_EQ(lchown((shared + "/City.dat").c_str(), kPlanter, kPlanter), 0);
    const RunResult result = RunTarvila({.input = "read\nadd\nq\n0\n0\n0\n0\nsave\n",
                                         .working_directory = shared,
                                         .as_user = RunOptions::User{saver, saver, {}}});
    EXPECT_EQ(result.output, OnConsole(kBanner + ">" + kReadFailed + ">" + kAddQuestions + ">" +
                                       kWriteFailed + ">"));
    EXPECT_EQ(ReadFile(scratch / "victim.dat"), victim_database);
    EXPECT_TRUE(std::filesystem::is_symlink(shared + "/City.dat"));
  }
}

// Positions are scrambled so that sorting by population moves every city.
constexpr std::int64_t kMillion = 1'000'000;
std::int32_t ScrambledPosition(std::int64_t position) {
  return static_cast<std::int32_t>(position * 7919 % kMillion);
}
// 17679 is the inverse of 7919 modulo one million.
std::int64_t UnscrambledPosition(std::int64_t population) {
  return population * 17679 % kMillion;
}
std::string MillionthRecord(std::int64_t position) {
  const auto i = static_cast<std::int32_t>(position);
  // append, not `"c" + std::string&&`: g++ 12 -O3 -Wrestrict false positive (GCC bug 105329).
  return Record(std::string("c").append(std::to_string(i)), static_cast<std::uint16_t>(i),
                i - 500'000, ScrambledPosition(position), i * 0.5);
}

TEST(FaultSession, AMillionCitiesSurviveLoadSortSaveAndLoad) {
  std::string database, by_population_descending;
  database.reserve(kMillion * 72);
  by_population_descending.reserve(kMillion * 72);
  for (std::int64_t i = 0; i < kMillion; ++i) {
    database += MillionthRecord(i);
    by_population_descending += MillionthRecord(UnscrambledPosition(kMillion - 1 - i));
  }
  const ScratchDirectory scratch;
  WriteFile(scratch / "City.dat", database);
  const RunResult result = RunTarvila(
      {.input = "read\nsort\n3\n1\nsave\nread\nsave\n", .working_directory = scratch.path()});
  EXPECT_EQ(result.output, OnConsole(kBanner + ">" + kLoaded + ">" + kSortMenus + ">" + kSaved +
                                     ">" + kLoaded + ">" + kSaved + ">"));
  EXPECT_EQ(result.error_output, "");
  EXPECT_TRUE(ReadFile(scratch / "City.dat") == by_population_descending);
}

}  // namespace
}  // namespace tarvila::e2e
