// The program as a user meets it: bytes in, exact bytes and exit status out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/child_process.h"
#include "e2e/program_under_test.h"
#include "e2e/sessions.h"

namespace tarvila::e2e {
namespace {

// Runs the tarvila program as a child process, feeds it input bytes and compares what it writes
// and how it exits. The texts it expects are kept here once, with CR LF line ends, and joined with
// ">" for each prompt. Session tables go through ExpectSessions and ExpectLocaleSessions, while
// the load and failure tests call RunTarvila themselves and pass expected console text through
// OnConsole.
const std::string kHelp =
    "  exit - выход\r\n"
    "  print, show - вывод базы данных на экран\r\n"
    "  add, new - добавление города\r\n"
    "  del - удаление города\r\n"
    "  clear - очистка базы данных\r\n"
    "  sort - сортировка городов\r\n"
    "  find - поиск городов по названию\r\n"
    "  read, open - загрузить базу данных из файла\r\n"
    "  write, save - сохранить базу данных в файл\r\n"
    "  export - экспорт базы данных в текстовый файл\r\n";

const std::string kInvalid = "Неверная команда!\r\n";

TEST(ConsoleSession, AnswersEachCommandLineExactly) {
  // The expected texts begin at the first prompt, without the banner. Each line read costs one
  // ">", so "help" then "exit" gives two: one before the help, one at which exit is read. The
  // Ctrl+Z input is split into two literals because the "e" of exit is a hex digit and would
  // otherwise join the \x1A escape.
  const std::vector<SessionCase> cases = {
      {"exit ends at once", "exit\n", ">"},
      {"help", "help\nexit\n", ">" + kHelp + ">"},
      {"question mark", "?\nexit\n", ">" + kHelp + ">"},
      {"CR LF line ends", "help\r\nexit\r\n", ">" + kHelp + ">"},
      {"letter case counts", "HELP\nHelp\nexit\n", ">" + kInvalid + ">" + kInvalid + ">"},
      {"blanks count", " help\nhelp \nexit\n", ">" + kInvalid + ">" + kInvalid + ">"},
      {"an empty line is no command", "\nexit\n", ">" + kInvalid + ">"},
      {"exit needs the whole line", "exit now\nexit\n", ">" + kInvalid + ">"},
      {"Ctrl+Z ends the command read",
       "\x1A"
       "exit\n",
       ">" + kInvalid + ">"},
      {"nothing follows exit", "exit\nhelp\n", ">"},
      {"the end of a pipe ends the program", "help\n", ">" + kHelp + ">"},
      {"a last line without line end", "help", ">" + kHelp + ">"},
      {"no input at all", "", ">"},
  };
  ExpectSessions(cases);
}

TEST(ConsoleSession, SpeaksTheEncodingOfTheUsersLocale) {
  const char* const code_pages = "the Windows program's encodings are wine's code pages";
  // The KOI8-R case matches only the end, since kBanner is UTF-8 here and could not equal a banner
  // written in KOI8-R.
  ExpectLocaleSessions({
      {"UTF-8 without a locale", nullptr, code_pages, "exit\n", ::testing::Eq(kBanner + ">")},
      {"a Russian UTF-8 locale", "ru_RU.UTF-8", code_pages, "?\nexit\n",
       ::testing::Eq(kBanner + ">" + kHelp + ">")},
      // "Неверная команда!" in KOI8-R.
      {"a KOI8-R locale", "ru_RU.KOI8-R", code_pages, "HELP\nexit\n",
       ::testing::EndsWith(">\xEE\xC5\xD7\xC5\xD2\xCE\xC1\xD1 \xCB\xCF\xCD\xC1\xCE\xC4\xC1!\r\n>")},
  });
}

TEST(ConsoleSession, ManyCommandsInOneSession) {
  std::string input;
  for (int i = 0; i < 20'000; ++i) input += "?\n";
  const RunResult result = RunTarvila({.input = input + "exit\n"});
  // The banner, 20,000 times one prompt byte plus the help, and the last prompt, at which exit is
  // read. Sizes are taken after OnConsole because a Cyrillic letter's byte count depends on the
  // encoding.
  EXPECT_EQ(result.output.size(),
            OnConsole(kBanner).size() + 20'000 * (1 + OnConsole(kHelp).size()) + 1);
  EXPECT_EQ(result.exit_status, 0);
}

TEST(ConsoleFailures, UnreadableInputIsReportedAndEndsTheProgram) {
  // A directory can be opened for reading on POSIX, but reading it fails.
  const RunResult result = RunTarvila({.input_path = "/"});
  EXPECT_FALSE(result.timed_out);
  // EISDIR, or what wine makes of it: ERROR_INVALID_FUNCTION.
  const std::string code = Program().windows ? "1" : "21";
  EXPECT_EQ(result.output, OnConsole(kBanner) + ">EInOutError: I/O error " + code + "\r\n");
  // Failed input still ends with status 0, unlike failed output below.
  EXPECT_EQ(result.exit_status, 0);
}

// Any other failure of the output is worth a report, on standard error and
// ended as the system's own messages end their lines.
TEST(ConsoleFailures, FullOutputDeviceIsReportedOnStandardError) {
  // ENOSPC, or ERROR_DISK_FULL.
  const std::string code = Program().windows ? "112" : "28";
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"--version"}}) {
    // front() on an empty vector is undefined, so the session case gets its own label.
    SCOPED_TRACE(arguments.empty() ? "a session" : arguments.front());
    // /dev/full takes the open and fails every write with "no space left".
    const RunResult result =
        RunTarvila({.input = "help\nexit\n", .arguments = arguments, .output_path = "/dev/full"});
    EXPECT_EQ(result.error_output, "EInOutError: I/O error " + code + Program().message_line_end);
    EXPECT_EQ(result.exit_status, 1);
  }
}

}  // namespace
}  // namespace tarvila::e2e
