// The program among the processes and files around it: the arguments it is
// started with, a parent that leaves its input non-blocking, and names that
// would drive a terminal going to pipes and files.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "e2e/child_process.h"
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

// Lines of a message in the program's stream encoding, each ended as the
// system's own messages end theirs.
std::string Message(const std::vector<std::string>& utf8_lines) {
  std::string text;
  for (const std::string& line : utf8_lines) text += Typed(line) + Program().message_line_end;
  return text;
}

std::vector<std::string> Usage() {
  std::vector<std::string> lines = {
      "Использование: tarvila [ФАЙЛ] [-h | --help | -V | --version]",
      "               tarvila [ФАЙЛ] --export-csv CSV [--spreadsheet]",
      "               tarvila [ФАЙЛ] --import-csv CSV [--replace]",
      "",
      "Тарвила - консольная база данных городов: название, телефонный код,",
      "год основания, население и площадь каждого города.",
      "Программа выводит приглашение > и выполняет команды, по одной в строке:",
      "help - список команд, exit - выход.",
      "",
  };
  // Windows keeps no history file and has no manual pages: its usage names
  // neither.
  if (!Program().windows) {
    lines.insert(lines.end(),
                 {"История команд, введённых на терминале, хранится в файле $TARVILA_HISTORY",
                  "(пустое значение - без файла истории), иначе в $XDG_STATE_HOME/tarvila/history,",
                  "иначе в ~/.local/state/tarvila/history.", ""});
  }
  lines.insert(lines.end(),
               {"Длинный вывод в терминале показывается постранично: через $TARVILA_PAGER,",
                "иначе $PAGER, иначе стандартной программой просмотра; пустое значение",
                "TARVILA_PAGER - без постраничного просмотра. Имя файла для экспорта,",
                "которое начинается с ~/, - в домашнем каталоге.", ""});
  lines.insert(lines.end(),
               {"  ФАЙЛ, --file ФАЙЛ  файл базы данных вместо City.dat в текущей папке;",
                "                     его читают и пишут команды read и save",
                "  --export-csv CSV   записать города из файла базы данных в CSV",
                "                     (- : стандартный вывод) и выйти",
                "  --spreadsheet      с --export-csv: CSV для электронной таблицы, в её",
                "                     локали, названия не станут формулами",
                "  --import-csv CSV   добавить города из CSV (- : стандартный ввод)",
                "                     после городов файла базы данных, сохранить и выйти;",
                "                     при ошибке в любой строке файл не меняется",
                "  --replace          с --import-csv: города из CSV заменяют прежние",
                "  -h, --help         показать эту справку и выйти",
                "  -V, --version      показать версию и выйти", "",
                "Столбцы CSV: name,phone_code,year,population,area или Название,",
                "Телефонный код,Год основания,Население,Площадь (в любом порядке).",
                "Код выхода: 0 - успех, 1 - ошибка (причина - в стандартном потоке",
                "ошибок), 2 - неверные аргументы."});
  if (!Program().windows) lines.insert(lines.end(), {"", "Подробнее: man tarvila"});
  return lines;
}

std::string Unused(const std::string& argument) {
  return "tarvila: аргумент \"" + argument + "\" не используется; справка: tarvila --help";
}

// Help and version are answered without a session: the input is never read.
TEST(CommandLine, AnswersHelpAndVersion) {
  struct ArgumentsCase {
    const char* what;
    std::vector<std::string> arguments;
    std::string output;
  };
  const std::string version = Message({std::string("tarvila ") + TARVILA_VERSION});
  std::vector<ArgumentsCase> cases = {
      {"help", {"--help"}, Message(Usage())},
      {"short help", {"-h"}, Message(Usage())},
      {"version", {"--version"}, version},
      {"short version", {"-V"}, version},
      {"the first of two", {"--version", "--help"}, version},
      {"after an unused argument", {"--verison", "-h"}, Message(Usage())},
      {"after a database file", {"City.dat", "-h"}, Message(Usage())},
  };
  if (Program().windows) cases.push_back({"the Windows switch", {"/?"}, Message(Usage())});
  for (const ArgumentsCase& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult result = RunTarvila({.input = "help\nexit\n", .arguments = c.arguments});
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.error_output, "");
    EXPECT_EQ(result.exit_status, 0);
  }
}

// Any other option is named on standard error, and the session starts as
// without it: a mistyped option still gets the user to the prompt.
TEST(CommandLine, NamesArgumentsItDoesNotUseAndStartsTheSession) {
  struct ArgumentsCase {
    const char* what;
    std::vector<std::string> arguments;
    std::vector<std::string> named;
  };
  std::vector<ArgumentsCase> cases = {
      {"a mistyped option", {"--verison"}, {Unused("--verison")}},
      {"an option in the wrong case", {"--HELP"}, {Unused("--HELP")}},
      {"an empty argument", {""}, {Unused("")}},
      {"a dash, which stands for a standard stream", {"-"}, {Unused("-")}},
      {"several, in their order", {"-a b", "--Тверь"}, {Unused("-a b"), Unused("--Тверь")}},
  };
  for (const ArgumentsCase& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult result = RunTarvila({.input = "exit\n", .arguments = c.arguments});
    EXPECT_EQ(result.output, OnConsole(kBanner + ">"));
    EXPECT_EQ(result.error_output, Message(c.named));
    EXPECT_EQ(result.exit_status, 0);
  }
}

// A lone argument is the database file, as --file names it: a file dropped
// onto the program is the one its session reads and saves, and no City.dat
// appears. Its texts still say City.dat.
TEST(CommandLine, TakesALoneArgumentForTheDatabaseFile) {
  for (const std::string name : {"cities.dat", "Мои города.dat"}) {
    SCOPED_TRACE(name);
    const ScratchDirectory scratch;
    const std::string record = Record("Tula", 4872, 1146, 500, 145);
    WriteFile(scratch / name, record);
    const RunResult result = RunTarvila(
        {.input = "read\nsave\nexit\n", .arguments = {name}, .working_directory = scratch.path()});
    EXPECT_EQ(result.output, OnConsole(kBanner + ">" + kLoaded + ">" + kSaved + ">"));
    EXPECT_EQ(result.error_output, "");
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(ReadFile(scratch / name), record);
    EXPECT_EQ(scratch.Entries(), std::vector<std::string>({name}));
  }
}

TEST(CommandLine, SpeaksTheLocalesEncoding) {
  if (Program().windows) GTEST_SKIP() << "the Windows program's streams follow its code page";
  if (!LocaleAvailable("ru_RU.KOI8-R")) GTEST_SKIP() << "locale ru_RU.KOI8-R is not generated";
  // "--Тверь" typed in KOI8-R, then named back in it.
  const RunResult result = RunTarvila({.input = "exit\n",
                                       .arguments = {"--\xF4\xD7\xC5\xD2\xD8"},
                                       .environment = {"LC_ALL=ru_RU.KOI8-R"}});
  // "аргумент \"--Тверь\"" in KOI8-R
  EXPECT_NE(result.error_output.find("\xC1\xD2\xC7\xD5\xCD\xC5\xCE\xD4 \"--\xF4\xD7\xC5\xD2\xD8\""),
            std::string::npos)
      << result.error_output;
  EXPECT_EQ(result.exit_status, 0);
}

// A parent may leave the input pipe non-blocking and write to it later: the
// first read then finds nothing yet, which is no error.
TEST(NonBlockingInput, WaitsForInputThatComesLater) {
  const RunResult result = RunTarvila({.input = "help\nexit\n",
                                       .nonblocking_input = true,
                                       .input_delay = std::chrono::milliseconds(300)});
  const std::string help =
      "  exit - выход\r\n  print, show - вывод базы данных на экран\r\n"
      "  add, new - добавление города\r\n  del - удаление города\r\n"
      "  clear - очистка базы данных\r\n  sort - сортировка городов\r\n"
      "  find - поиск городов по названию\r\n  read, open - загрузить базу данных из файла\r\n"
      "  write, save - сохранить базу данных в файл\r\n"
      "  export - экспорт базы данных в текстовый файл\r\n";
  EXPECT_EQ(result.output, OnConsole(kBanner + ">" + help + ">"));
  EXPECT_EQ(result.error_output, "");
  EXPECT_EQ(result.exit_status, 0);
}

// On a terminal the three standard streams are one open file: a parent that
// leaves the input non-blocking leaves the output so too, and a long listing
// then fills it faster than the reader takes it.
TEST(NonBlockingOutput, WaitsForTheReaderInALongListing) {
  if (Program().windows) GTEST_SKIP() << "wine's pipes are no POSIX descriptors";
  std::string database;
  for (int i = 0; i < 3000; ++i) database += Record("city", 1, 2, i, 3);
  const ScratchDirectory scratch;
  WriteFile(scratch / "City.dat", database);
  const RunResult result = RunTarvila({.input = "read\nprint\nadd\nq\n0\n0\n0\n0\nsave\n",
                                       .nonblocking_output = true,
                                       .working_directory = scratch.path()});
  EXPECT_EQ(result.error_output, "");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_NE(result.output.find("3000. city\r\n"), std::string::npos);
  EXPECT_TRUE(result.output.ends_with(OnConsole(kSaved + ">")));
  EXPECT_EQ(ReadFile(scratch / "City.dat").value_or("").size(), database.size() + 72);
}

// Only a terminal gets control characters of names as "?" (the terminal
// suite shows it); a program reading a pipe, the export file and City.dat
// get every byte.
TEST(NamesOffATerminal, KeepEveryByte) {
  const std::string name = "\x1B]0;owned\x07|\x1B[2J|\x7F\x01";
  const std::string record = Record(name, 7, 1147, 10, 2.0);
  const ScratchDirectory scratch;
  WriteFile(scratch / "City.dat", record);
  const RunResult result = RunTarvila({.input = "read\nprint\nexport\n\nexport\nr.txt\nsave\n",
                                       .working_directory = scratch.path()});
  const std::string facts =
      "  Тел.код: 7\r\n  Основан в: 1147г.\r\n  Население: 10 тыс.чел.\r\n"
      "  Площадь: 2.00 кв.км\r\n";
  EXPECT_EQ(result.output,
            OnConsole(kBanner + ">" + kLoaded + ">1. " + name + "\r\n" + facts +
                      "  Плотность населения: 5000.00 чел./кв.км\r\n\r\n>" + kExportPrompt + name +
                      "\r\n" + facts + "База данных экспортирована в файл \r\n>" + kExportPrompt +
                      "База данных экспортирована в файл r.txt\r\n>" + kSaved + ">"));
  EXPECT_TRUE(ReadFile(scratch / "r.txt").value_or("").starts_with(name + "\r\n"));
  EXPECT_EQ(ReadFile(scratch / "City.dat"), record);
}

}  // namespace
}  // namespace tarvila::e2e
