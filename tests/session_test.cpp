// A whole session over in-memory streams: how it ends, and where the report
// of an error that no command handled goes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cities/city.h"
#include "city_fixtures.h"
#include "console/diagnostics.h"
#include "console/dialogue.h"
#include "faulty_file_system.h"
#include "memory_streams.h"
#include "scratch_directory.h"
#include "session/tarvila.h"
#include "test_console.h"
#include "test_files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <errno.h>
#endif

namespace tarvila::test {
namespace {

#ifdef _WIN32
// Failures of the device, which no message of the code table names.
constexpr int kDeviceError = ERROR_READ_FAULT;
constexpr int kClosedPipe = ERROR_NO_DATA;
#else
// 5 on Linux, the number that the code table gives to "File access denied".
constexpr int kDeviceError = EIO;
constexpr int kClosedPipe = EPIPE;
#endif

const std::string kDeviceReport = "EInOutError: I/O error " + std::to_string(kDeviceError);
const std::string kBanner =
    "================================================\r\n"
    "             База данных \"Тарвила\"\r\n"
    "================================================\r\n"
    "Введите help или ? для вывода доступных команд\r\n";

struct SessionCase {
  const char* what;
  MemorySource input;
  int output_error;  // of every write to the output; 0 for none
  int status;
  std::string output;
  std::string error_output;
};

TEST(RunSession, ReportsAnErrorNoCommandHandledWhereItCanStillBeRead) {
  std::vector<SessionCase> cases = {
      {"an exit", MemorySource({"exit\n", "help\n"}), 0, 0, kBanner + ">", ""},
      {"a failed read", MemorySource::Failing(kDeviceError), 0, 0,
       kBanner + ">" + kDeviceReport + "\r\n", ""},
      // The report takes the error output's own line end.
      {"a failed output", MemorySource({"exit\n"}), kDeviceError, 1, "", kDeviceReport + "\n"},
      {"a reader that went away", MemorySource({"exit\n"}), kClosedPipe, kReaderGoneStatus, "", ""},
  };
  for (SessionCase& c : cases) {
    SCOPED_TRACE(c.what);
    MemorySink output;
    MemorySink error_output;
    if (c.output_error != 0) output.FailWith(c.output_error);
    Dialogue dialogue(c.input, output, {"UTF-8", "UTF-8", "CP1251"});
    Session session{.dialogue = dialogue, .files = TestFileSystem()};
    EXPECT_EQ(RunSession(session, {error_output, u"\n"}), c.status);
    EXPECT_EQ(output.bytes(), c.output);
    EXPECT_EQ(error_output.bytes(), c.error_output);
  }
}

// On a terminal, "read" over an unsaved list warns once, as "exit" does;
// the same command right after loads. A script's "read" loads at once.
TEST(RunSession, ReadWarnsOnceOfAnUnsavedListOnATerminal) {
  const std::string add = "add\nТверь\n4822\n1135\n400\n100\n";
  const std::string read_warning =
      "Список изменён и не сохранён; ещё раз read, чтобы загрузить без сохранения\r\n";
  const std::string exit_warning =
      "Список изменён и не сохранён; ещё раз exit, чтобы выйти без сохранения\r\n";
  struct Case {
    const char* what;
    bool terminal;
    std::string input;
    int cities;  // in the list at the end
    std::vector<std::string> warnings;
  };
  // A terminal never runs out of input: the session ends by "exit", which
  // warns too where the list is still unsaved.
  const std::string end = "exit\nexit\n";
  const std::vector<Case> cases = {
      {"read twice", true, add + "read\nread\n" + end, 2, {read_warning}},
      {"read, then open", true, add + "read\nopen\n" + end, 2, {read_warning}},
      {"another command between",
       true,
       add + "read\nhelp\nread\n" + end,
       1,
       {read_warning, read_warning, exit_warning}},
      {"exit after read", true, add + "read\n" + end, 1, {read_warning, exit_warning}},
      {"saved first", true, add + "save\nread\n" + end, 1, {}},
      {"a script", false, add + "read\n", 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScratchDirectory scratch;
    WriteFile(scratch / "City.dat", DatabaseImage(ListOf({City("a"), City("b")})));
    TestConsole console({c.input}, c.terminal);
    Session session{.dialogue = console.dialogue, .files = TestFileSystem()};
    session.database_path = TypedPath(scratch / "City.dat");
    MemorySink error_output;
    EXPECT_EQ(RunSession(session, {error_output, u"\n"}), 0);
    EXPECT_EQ(session.cities.Count(), c.cities);
    std::string output = console.Written();
    std::vector<std::string> warnings;
    for (std::size_t at; (at = output.find("Список изменён")) != std::string::npos;) {
      const std::size_t line_end = output.find("\r\n", at) + 2;
      warnings.push_back(output.substr(at, line_end - at));
      output.erase(0, line_end);
    }
    EXPECT_EQ(warnings, c.warnings);
  }
}

// The exit warning rests on one fact: whether a command changed the list
// since the last read or save. Each case reads a file on a terminal, runs its
// commands and exits; a command that leaves every city where it was (a sort
// into the same order, a clear of an empty list, a failed one) is no change.
TEST(RunSession, ExitWarnsExactlyWhenTheListChangedSinceTheLastReadOrSave) {
  // In order by name ascending and by code descending; one year for all, and
  // no area, so no density either.
  const Cities file =
      ListOf({City("a", 3, 1000, 10), City("b", 2, 1000, 20), City("c", 1, 1000, 30)});
  const std::string add = "add\nd\n4\n1000\n40\n4\n";
  const std::string exit_warning =
      "Список изменён и не сохранён; ещё раз exit, чтобы выйти без сохранения\r\n";
  struct Case {
    const char* what;
    std::string commands;
    std::optional<FileOperation> fails;  // its next attempt, after the first read
    bool changed;
    int cities;  // in the list at the end
  };
  const std::vector<Case> cases = {
      {"nothing", "", {}, false, 3},
      {"only looking", "help\nprint\nfind\nb\nexport\n\n", {}, false, 3},
      {"add", add, {}, true, 4},
      {"an add with a wrong answer still adds", "add\nd\nx\n", {}, true, 4},
      {"del", "del\n2\n", {}, true, 2},
      {"del cancelled", "del\n0\n", {}, false, 3},
      {"del past the end", "del\n4\n", {}, false, 3},
      {"del with a wrong answer", "del\nx\n", {}, false, 3},
      {"clear, yes", "clear\nда\n", {}, true, 0},
      {"clear, no", "clear\nнет\n", {}, false, 3},
      {"clear of an empty list", "clear\nда\nsave\nclear\nда\n", {}, false, 0},
      {"sort into another order", "sort\n0\n1\n", {}, true, 3},
      {"sort into the same order", "sort\n0\n0\nsort\n1\n1\n", {}, false, 3},
      // Equal keys are exchanged when sorted the greatest first.
      {"sort of equal keys, ascending", "sort\n2\n0\n", {}, false, 3},
      {"sort of equal keys, descending", "sort\n2\n1\n", {}, true, 3},
      // With no area there is no density to compare: nothing moves.
      {"sort by a key none has", "sort\n5\n1\n", {}, false, 3},
      {"sort with a wrong answer", "sort\nx\n", {}, false, 3},
      {"save after a change", add + "save\n", {}, false, 4},
      {"read after a change", add + "read\nread\n", {}, false, 3},
      {"a failed save", add + "save\n", FileOperation::kWrite, true, 4},
      {"a failed read after a change", add + "read\nread\n", FileOperation::kRead, true, 4},
      {"a failed read of an unchanged list", "read\n", FileOperation::kRead, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScratchDirectory scratch;
    WriteFile(scratch / "City.dat", DatabaseImage(file));
    FaultyFileSystem files(TestFileSystem(), scratch.path());
    TestConsole console({"read\nexit\n", c.commands + "exit\nexit\n"}, true);
    Session session{.dialogue = console.dialogue, .files = files};
    MemorySink error_output;
    ASSERT_EQ(RunSession(session, {error_output, u"\n"}), 0);
    ASSERT_EQ(session.cities.Count(), 3);
    const std::size_t before = console.Written().size();
    if (c.fails) files.FailAt(*c.fails, files.Count(*c.fails) + 1, kDeviceError);
    EXPECT_EQ(RunSession(session, {error_output, u"\n"}), 0);
    EXPECT_EQ(console.Written().find(exit_warning, before) != std::string::npos, c.changed)
        << console.Written().substr(before);
    EXPECT_EQ(session.cities.Count(), c.cities);
  }
}

// A save over a file that another program wrote since this session read or
// saved it: on a terminal the user is asked, and only "да" saves; a script's
// save goes on and says so on standard error. A session that has neither
// read nor saved the file replaces it without a word, as it always has.
TEST(RunSession, SaveOverAFileChangedByAnotherProgramAsksOnATerminal) {
  const std::string ours = DatabaseImage(ListOf({City("a"), City("b")}));
  const std::string theirs = DatabaseImage(ListOf({City("c"), City("d"), City("e")}));
  const std::string question =
      "изменён другой программой после чтения; всё равно сохранить? (да/нет)\r\n";
  const std::string overwrite_note =
      "файл был изменён другой программой после чтения; записан поверх\n";
  struct Case {
    const char* what;
    bool terminal;
    std::string before;  // run before the other program writes
    std::string after;   // run after it
    bool other_writes;
    bool asked;
    std::string file;  // at the end
    bool noted;        // the overwrite said on standard error
  };
  const std::string end = "exit\nexit\n";
  const std::vector<Case> cases = {
      {"read, yes", true, "read\nexit\n", "save\nда\n" + end, true, true, ours, false},
      {"read, no", true, "read\nexit\n", "save\nнет\n" + end, true, true, theirs, false},
      {"saved, then asked", true, "read\nsave\nexit\n", "save\nнет\n" + end, true, true, theirs,
       false},
      {"nobody else wrote", true, "read\nexit\n", "save\n" + end, false, false, ours, false},
      {"never read", true, "exit\n", "add\nx\n1\n2\n3\n4\nsave\n" + end, true, false,
       DatabaseImage(ListOf({City("x", 1, 2, 3, 4)})), false},
      {"a script", false, "read\nexit\n", "save\n", true, false, ours, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScratchDirectory scratch;
    const std::string path = scratch / "City.dat";
    WriteFile(path, ours);
    MemorySink diagnostic_sink;
    const Diagnostics diagnostics(diagnostic_sink, "UTF-8", u"\n");
    TestConsole console({c.before, c.after}, c.terminal, {"UTF-8", "UTF-8", "CP1251"},
                        {.diagnostics = &diagnostics});
    Session session{.dialogue = console.dialogue, .files = TestFileSystem()};
    session.database_path = TypedPath(path);
    MemorySink error_output;
    RunSession(session, {error_output, u"\n"});
    if (c.other_writes) WriteFile(path, theirs);
    RunSession(session, {error_output, u"\n"});
    EXPECT_EQ(ReadFile(path), c.file);
    EXPECT_EQ(console.Written().find(question) != std::string::npos, c.asked);
    EXPECT_EQ(diagnostic_sink.bytes().ends_with(overwrite_note), c.noted)
        << diagnostic_sink.bytes();
  }
}

// A user types at a terminal while the output goes to a pipe (`tarvila | tee
// log`): the warnings and the save's question reach the user's terminal
// alone, and the output holds what a script's session gives of the commands
// that went ahead.
TEST(RunSession, TalksToTheUserBesideAPipedOutputAlone) {
  const std::string add = "add\nТверь\n4822\n1135\n400\n100\n";
  const std::string ours = DatabaseImage(ListOf({City("a"), City("b")}));
  const std::string theirs = DatabaseImage(ListOf({City("c")}));
  struct Case {
    const char* what;
    std::string typed;   // at the terminal
    std::string after;   // typed after another program wrote City.dat; none: it did not
    std::string script;  // the commands that went ahead, as a script gives them
    std::string script_after;
    std::string told;  // on the user's terminal; "FILE" stands for City.dat's path
    std::string file;  // at the end
  };
  const std::string asked =
      "Файл FILE изменён другой программой после чтения; всё равно сохранить? (да/нет)\r\n";
  const std::vector<Case> cases = {
      {"exit, warned", add + "exit\nexit\n", "", add + "exit\n", "",
       "Список изменён и не сохранён; ещё раз exit, чтобы выйти без сохранения\r\n>", ours},
      {"read, warned", "read\n" + add + "read\nread\nexit\n", "", "read\n" + add + "read\nexit\n",
       "", "Список изменён и не сохранён; ещё раз read, чтобы загрузить без сохранения\r\n>", ours},
      {"a save refused", "read\nexit\n", "save\nнет\nexit\n", "read\nexit\n", "exit\n", asked + ">",
       theirs},
      {"a save allowed", "read\nexit\n", "save\nда\nexit\n", "read\nexit\n", "save\nexit\n", asked,
       ours},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScratchDirectory scratch;
    const std::string path = scratch / "City.dat";
    // Both sessions, the user's and the script's, from the same file.
    const auto run = [&](MemorySource input, MemorySink& users_terminal,
                         const std::string& after) -> std::string {
      WriteFile(path, ours);
      MemorySink output;
      Dialogue dialogue(input, output, {"UTF-8", "UTF-8", "CP1251"},
                        {.users_terminal = &users_terminal});
      Session session{.dialogue = dialogue, .files = TestFileSystem()};
      session.database_path = TypedPath(path);
      MemorySink error_output;
      RunSession(session, {error_output, u"\n"});
      if (!after.empty()) {
        WriteFile(path, theirs);
        RunSession(session, {error_output, u"\n"});
      }
      return output.bytes();
    };
    MemorySink users_terminal(true);
    const std::vector<std::string> typed =
        c.after.empty() ? std::vector{c.typed} : std::vector{c.typed, c.after};
    const std::string output = run(MemorySource(typed, true), users_terminal, c.after);
    EXPECT_EQ(ReadFile(path), c.file);
    std::string told = c.told;
    if (const std::size_t at = told.find("FILE"); at != std::string::npos)
      told.replace(at, 4, path);
    EXPECT_EQ(users_terminal.bytes(), told);

    MemorySink unused(true);
    const std::vector<std::string> script =
        c.after.empty() ? std::vector{c.script} : std::vector{c.script, c.script_after};
    EXPECT_EQ(output, run(MemorySource(script, false), unused, c.after));
    EXPECT_EQ(unused.bytes(), "");
  }
}

}  // namespace
}  // namespace tarvila::test
