// The CSV options and --file on the real program: what they write, what they
// say on standard error, and their exit statuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/child_process.h"
#include "e2e/held_lock.h"
#include "e2e/program_under_test.h"
#include "e2e/sessions.h"
#include "scratch_directory.h"

namespace tarvila::e2e {
namespace {

using tarvila::test::ReadFile;
using tarvila::test::WriteFile;

const std::string kHeader = "name,phone_code,year,population,area\r\n";
const std::string kTwoCities =
    kHeader + "\"Москва, центр\",495,1147,12655,2561.5\r\nТула,4872,1146,-5,-0\r\n";

// Lines on standard error, in its encoding and with its line ends.
std::string Stderr(const std::vector<std::string>& utf8_lines) {
  std::string text;
  for (const std::string& line : utf8_lines) text += Typed(line) + Program().message_line_end;
  return text;
}

RunResult Tarvila(const ScratchDirectory& folder, std::vector<std::string> arguments,
                  std::string input = "") {
  return RunTarvila({.input = std::move(input),
                     .arguments = std::move(arguments),
                     .working_directory = folder.path()});
}

TEST(CsvOptions, UsageErrorsEndWithStatusTwoAndOneLine) {
  struct Case {
    std::vector<std::string> arguments;
    std::string line;
  };
  const std::string help = "; справка: tarvila --help";
  const std::vector<Case> cases = {
      {{"--file"}, "tarvila: у параметра --file нет значения" + help},
      {{"--export-csv="}, "tarvila: у параметра --export-csv нет значения" + help},
      {{"--replace"}, "tarvila: --replace - только вместе с --import-csv" + help},
      {{"--export-csv", "a", "--replace"},
       "tarvila: --replace - только вместе с --import-csv" + help},
      {{"--spreadsheet", "--import-csv", "a"},
       "tarvila: --spreadsheet - только вместе с --export-csv" + help},
      {{"--export-csv", "a", "--import-csv", "b"},
       "tarvila: --export-csv и --import-csv - не вместе" + help},
      {{"a.dat", "b.dat"}, "tarvila: второй файл базы данных \"b.dat\"" + help},
      {{"a.dat", "--file", "b.dat", "--export-csv", "-"},
       "tarvila: второй файл базы данных \"b.dat\"" + help},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const ScratchDirectory folder;
    const RunResult result = Tarvila(folder, c.arguments, "exit\n");
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.error_output, Stderr({c.line}));
    EXPECT_EQ(folder.Entries(), std::vector<std::string>());
  }
}

// In, out and in again: the second file is the first's very bytes.
TEST(CsvOptions, ImportThenExportGivesTheSameText) {
  const ScratchDirectory folder;
  WriteFile(folder / "in.csv", kTwoCities);
  RunResult result = Tarvila(folder, {"--import-csv", "in.csv", "--file=base.dat"});
  EXPECT_EQ(result.exit_status, 0) << result.error_output;
  EXPECT_EQ(result.error_output, "");
  EXPECT_EQ(ReadFile(folder / "base.dat").value_or("").size(), 2u * 72);

  result = Tarvila(folder, {"--file", "base.dat", "--export-csv", "-"});
  EXPECT_EQ(result.exit_status, 0) << result.error_output;
  EXPECT_EQ(result.output, kTwoCities);

  result = Tarvila(folder, {"--file", "base.dat", "--export-csv", "out.csv", "--spreadsheet"});
  EXPECT_EQ(result.exit_status, 0) << result.error_output;
  // The user's decimal separator, and ";" between fields where it is ",".
  EXPECT_EQ(ReadFile(folder / "out.csv"),
            Program().decimal_separator == ','
                ? "\xEF\xBB\xBFНазвание;Телефонный код;Год основания;Население;Площадь\r\n"
                  "Москва, центр;495;1147;12655;2561,5\r\nТула;4872;1146;-5;-0\r\n"
                : "\xEF\xBB\xBFНазвание,Телефонный код,Год основания,Население,Площадь\r\n"
                  "\"Москва, центр\",495,1147,12655,2561.5\r\nТула,4872,1146,-5,-0\r\n");

  // The spreadsheet's file replaces the list; appended, it doubles it.
  result = Tarvila(folder, {"--file", "base.dat", "--import-csv", "out.csv"});
  EXPECT_EQ(result.exit_status, 0) << result.error_output;
  EXPECT_EQ(ReadFile(folder / "base.dat").value_or("").size(), 4u * 72);
  result = Tarvila(folder, {"--file", "base.dat", "--import-csv", "out.csv", "--replace"});
  EXPECT_EQ(result.exit_status, 0) << result.error_output;
  result = Tarvila(folder, {"--file", "base.dat", "--export-csv", "-"});
  EXPECT_EQ(result.output, kTwoCities);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>({"base.dat", "in.csv", "out.csv"}));
}

// The spreadsheet style in a Russian and an English locale: a name that a
// spreadsheet would run as a formula is marked as text, and comes back as
// it was; a number saved with a decimal comma is read where that is sure.
TEST(CsvOptions, SpreadsheetStyleFollowsTheLocaleAndKeepsNames) {
  if (Program().windows) GTEST_SKIP() << "the Windows program's locale is wine's own";
  struct Case {
    const char* locale;
    std::string csv;
    const char* comma_file_refusal;  // of a "," file with a quoted decimal comma
  };
  const std::vector<Case> cases = {
      {"LC_ALL=ru_RU.UTF-8",
       "\xEF\xBB\xBFНазвание;Телефонный код;Год основания;Население;Площадь\r\n"
       "'=1+1;1;2;3;0,25\r\n''Tis;1;2;3;-0\r\n",
       nullptr},
      {"LC_ALL=C.UTF-8",
       "\xEF\xBB\xBFНазвание,Телефонный код,Год основания,Население,Площадь\r\n"
       "'=1+1,1,2,3,0.25\r\n''Tis,1,2,3,-0\r\n",
       "tarvila: c.csv:2: площадь с десятичной запятой в файле с запятыми между полями: "
       "\"0,25\"; сохраните файл с \";\" между полями или с точкой в числах"},
  };
  const std::string plain = kHeader + "=1+1,1,2,3,0.25\r\n'Tis,1,2,3,-0\r\n";
  const std::string comma_file =
      "Название,Телефонный код,Год основания,Население,Площадь\n'=1+1,1,2,3,\"0,25\"\n"
      "''Tis,1,2,3,-0\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    const ScratchDirectory folder;
    WriteFile(folder / "in.csv", plain);
    WriteFile(folder / "c.csv", comma_file);
    const auto run = [&](std::vector<std::string> arguments) {
      return RunTarvila({.arguments = std::move(arguments),
                         .environment = {c.locale},
                         .working_directory = folder.path()});
    };
    ASSERT_EQ(run({"--import-csv", "in.csv"}).exit_status, 0);
    const std::optional<std::string> database = ReadFile(folder / "City.dat");
    ASSERT_EQ(run({"--export-csv", "out.csv", "--spreadsheet"}).exit_status, 0);
    EXPECT_EQ(ReadFile(folder / "out.csv"), c.csv);
    RunResult result = run({"--import-csv", "out.csv", "--replace"});
    EXPECT_EQ(result.exit_status, 0) << result.error_output;
    EXPECT_EQ(ReadFile(folder / "City.dat"), database);
    result = run({"--import-csv", "c.csv", "--replace"});
    if (c.comma_file_refusal == nullptr) {
      EXPECT_EQ(result.exit_status, 0) << result.error_output;
      EXPECT_EQ(ReadFile(folder / "City.dat"), database);
    } else {
      EXPECT_EQ(result.exit_status, 1);
      EXPECT_EQ(result.error_output.substr(0, result.error_output.find('\n')),
                c.comma_file_refusal);
    }
  }
}

// An export only reads: a database file that nobody may write is exported.
TEST(CsvOptions, ExportsADatabaseThatCannotBeWritten) {
  const ScratchDirectory folder;
  WriteFile(folder / "in.csv", kTwoCities);
  ASSERT_EQ(Tarvila(folder, {"--import-csv", "in.csv"}).exit_status, 0);
  std::filesystem::permissions(folder / "City.dat", std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::group_read |
                                                        std::filesystem::perms::others_read);
  const RunResult result = Tarvila(folder, {"--export-csv", "-"});
  EXPECT_EQ(result.exit_status, 0) << result.error_output;
  EXPECT_EQ(result.output, kTwoCities);
}

// An import whose CSV is the database file itself, by any name, is refused
// before anything is written: the CSV would be replaced by its cities.
TEST(CsvOptions, AnImportFromTheDatabaseFileItselfIsRefused) {
  struct Case {
    std::vector<std::string> arguments;
    std::string csv_name;
  };
  const std::vector<Case> cases = {
      {{"--file", "c.csv", "--import-csv", "c.csv", "--replace"}, "c.csv"},
      {{"--file", "c.csv", "--import-csv", "./c.csv"}, "./c.csv"},
      {{"c.csv", "--import-csv", "link.csv", "--replace"}, "link.csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    const ScratchDirectory folder;
    WriteFile(folder / "c.csv", kTwoCities);
    std::filesystem::create_hard_link(folder / "c.csv", folder / "link.csv");
    const RunResult result = Tarvila(folder, c.arguments);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.error_output, Stderr({"tarvila: " + c.csv_name + ": это файл базы данных"}));
    EXPECT_EQ(ReadFile(folder / "c.csv"), kTwoCities);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>({"c.csv", "link.csv"}));
  }
}

TEST(CsvOptions, ImportsFromStandardInput) {
  const ScratchDirectory folder;
  const RunResult result = Tarvila(folder, {"--import-csv", "-"}, kTwoCities);
  EXPECT_EQ(result.exit_status, 0) << result.error_output;
  EXPECT_EQ(ReadFile(folder / "City.dat").value_or("").size(), 2u * 72);
}

TEST(CsvOptions, ARefusedRowLeavesTheDatabaseAsItWas) {
  const ScratchDirectory folder;
  WriteFile(folder / "in.csv", kTwoCities);
  ASSERT_EQ(Tarvila(folder, {"--import-csv", "in.csv"}).exit_status, 0);
  const std::optional<std::string> before = ReadFile(folder / "City.dat");
  WriteFile(folder / "bad.csv", kHeader + "a,1,2,3,4\r\nb,70000,2,3,4\r\n\"c\r\n\",1,2,3,x\r\n");
  const RunResult result = Tarvila(folder, {"--import-csv", "bad.csv", "--replace"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.error_output,
            Stderr({"tarvila: bad.csv:3: телефонный код не число от 0 до 65535: \"70000\"",
                    "tarvila: bad.csv:4: площадь не число: \"x\"",
                    "tarvila: bad.csv: строк с ошибками: 2; файл базы данных не изменён"}));
  EXPECT_EQ(ReadFile(folder / "City.dat"), before);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>({"City.dat", "bad.csv", "in.csv"}));
}

TEST(CsvOptions, FailuresToReadOrWriteAreStatusOne) {
  const ScratchDirectory folder;
  RunResult result = Tarvila(folder, {"--export-csv", "-"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.output, "");
  EXPECT_NE(result.error_output.find(Typed("tarvila: City.dat: ")), std::string::npos);
  result = Tarvila(folder, {"--import-csv", "none.csv"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_NE(result.error_output.find(Typed("tarvila: none.csv: ")), std::string::npos);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>());
  if (!Program().windows) {
    // A device that never ends is refused before a byte is read.
    result = Tarvila(folder, {"--import-csv", "/dev/zero"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.error_output, Stderr({"tarvila: /dev/zero: Invalid argument"}));
    EXPECT_EQ(folder.Entries(), std::vector<std::string>());
  }
}

// An import whose database another program keeps locked gives up after a
// few seconds and says so; the database keeps every byte.
TEST(CsvOptions, AnImportGivesUpOnALockThatAnotherProgramKeeps) {
  const ScratchDirectory folder;
  WriteFile(folder / "in.csv", kTwoCities);
  WriteFile(folder / "City.dat", "");
  const HeldLock reader(folder / "City.dat", false);
  const RunResult result = Tarvila(folder, {"--import-csv", "in.csv"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.error_output, Stderr({"tarvila: City.dat: файл занят другой программой"}));
  EXPECT_EQ(ReadFile(folder / "City.dat"), "");
  EXPECT_EQ(folder.Entries(), std::vector<std::string>({"City.dat", "in.csv"}));
}

// An export onto a file that another program keeps locked gives up after a
// few seconds and says so, as a save does: written over anyway, the file
// would hold the two programs' bytes mixed.
TEST(CsvOptions, AnExportGivesUpOnAFileThatAnotherProgramKeepsLocked) {
  const ScratchDirectory folder;
  WriteFile(folder / "City.dat", "");
  WriteFile(folder / "out.csv", "another program's\r\n");
  const HeldLock other(folder / "out.csv", true);
  const RunResult result = Tarvila(folder, {"--export-csv", "out.csv"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.error_output, Stderr({"tarvila: out.csv: файл занят другой программой"}));
  EXPECT_EQ(ReadFile(folder / "out.csv"), "another program's\r\n");
  EXPECT_EQ(folder.Entries(), std::vector<std::string>({"City.dat", "out.csv"}));
}

// A file of one wide header or row, ten megabytes of it, is refused at its
// line within a modest address space: kept as a string a field, such a row
// took hundreds of megabytes. AddressSanitizer's shadow and wine's layout of
// Windows take more address space than the limit at the start: there only
// the refusal is looked at.
TEST(CsvOptions, AWideHeaderOrRowIsRefusedInLittleMemory) {
#ifdef __SANITIZE_ADDRESS__
  constexpr bool kAddressSpaceOfItsOwn = false;
#else
  const bool kAddressSpaceOfItsOwn = !Program().windows;
#endif
  constexpr std::size_t kTenMegabytes = 10 * 1024 * 1024;
  const std::string commas(kTenMegabytes, ',');
  struct Case {
    const char* what;
    std::string csv;
    std::vector<std::string> refusals;
  };
  const std::vector<Case> cases = {
      {"a header of ten million columns",
       "name,phone_code,year,population,area" + commas + "\r\n",
       {"tarvila: wide.csv:1: полей больше 1000"}},
      {"a row of ten million fields",
       kHeader + "a,1,2,3,4" + commas + "\r\n",
       {"tarvila: wide.csv:2: полей больше 1000"}},
      // The line after the field's ten million line feeds is counted on.
      {"a field of ten megabytes",
       kHeader + "a,1,2,3,\"" + std::string(kTenMegabytes, '\n') + "\"\r\nb,1,2,3,x\r\n",
       {"tarvila: wide.csv:2: строка длиннее 1048576 байт",
        "tarvila: wide.csv:" + std::to_string(kTenMegabytes + 3) + ": площадь не число: \"x\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScratchDirectory folder;
    WriteFile(folder / "wide.csv", c.csv);
    RunOptions options{.arguments = {"--import-csv", "wide.csv"},
                       .working_directory = folder.path()};
    if (kAddressSpaceOfItsOwn) options.address_space_limit = 200 * 1024 * 1024;
    const RunResult result = RunTarvila(options);
    EXPECT_EQ(result.exit_status, 1);
    std::vector<std::string> lines = c.refusals;
    lines.push_back("tarvila: wide.csv: строк с ошибками: " + std::to_string(lines.size()) +
                    "; файл базы данных не изменён");
    EXPECT_EQ(result.error_output, Stderr(lines));
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"wide.csv"});
  }
}

// Imports that run at once, as cron jobs feeding one file do, each keep the
// rows of the others: every row of every import that says it succeeded is
// in the file, whether the file was there before or the first of them makes it.
TEST(CsvOptions, ImportsAtOnceKeepEveryRow) {
  constexpr int kImports = 8;
  constexpr int kRows = 3;
  struct Case {
    const char* what;
    std::optional<std::string> database;
  };
  const std::vector<Case> cases = {
      {"over an existing file", std::string(72, '\0')},
      {"into no file yet", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScratchDirectory folder;
    if (c.database) WriteFile(folder / "City.dat", *c.database);
    std::vector<std::vector<std::string>> names(kImports);
    for (int i = 0; i < kImports; ++i) {
      std::string csv = kHeader;
      for (int row = 0; row < kRows; ++row) {
        names[i].push_back("import" + std::to_string(i) + "row" + std::to_string(row));
        csv += names[i].back() + ",1,2,3,4\r\n";
      }
      WriteFile(folder / ("in" + std::to_string(i) + ".csv"), csv);
    }
    std::vector<RunResult> results(kImports);
    std::vector<std::thread> imports;
    for (int i = 0; i < kImports; ++i) {
      imports.emplace_back([&, i] {
        results[i] = Tarvila(folder, {"--import-csv", "in" + std::to_string(i) + ".csv"});
      });
    }
    for (std::thread& import : imports) import.join();

    const std::string database = ReadFile(folder / "City.dat").value_or("");
    std::size_t rows = c.database ? 1 : 0;
    for (int i = 0; i < kImports; ++i) {
      if (results[i].exit_status != 0) {
        EXPECT_EQ(results[i].exit_status, 1) << results[i].error_output;
        continue;
      }
      rows += kRows;
      for (const std::string& name : names[i]) {
        EXPECT_NE(database.find(name), std::string::npos) << name;
      }
    }
    EXPECT_EQ(database.size(), rows * 72);
    EXPECT_GT(rows, std::size_t{c.database ? 1u : 0u}) << "no import succeeded";
  }
}

// Unused arguments are named as before, and the option is done all the same.
TEST(CsvOptions, NamesUnusedArgumentsAndGoesOn) {
  const ScratchDirectory folder;
  const RunResult result = Tarvila(folder, {"--import-csv", "-", "--extra"}, kTwoCities);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.error_output,
            Stderr({"tarvila: аргумент \"--extra\" не используется; справка: tarvila --help"}));
}

// With --file the session reads and saves that file and says what it always says.
TEST(CsvOptions, SessionUsesTheFileAndKeepsItsTexts) {
  const ScratchDirectory folder;
  WriteFile(folder / "in.csv", kTwoCities);
  ASSERT_EQ(Tarvila(folder, {"--import-csv", "in.csv", "--file", "other.dat"}).exit_status, 0);
  const RunResult result = Tarvila(folder, {"--file", "other.dat"}, "read\nsave\nexit\n");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.output, OnConsole(kBanner + ">База данных загружена из файла City.dat\r\n"
                                               ">База данных сохранена в файл City.dat\r\n>"));
  EXPECT_EQ(folder.Entries(), std::vector<std::string>({"in.csv", "other.dat"}));
}

}  // namespace
}  // namespace tarvila::e2e
