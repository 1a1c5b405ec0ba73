// File names given on the command line or typed at a question name exactly
// the files they spell: on POSIX byte for byte, whatever the locale makes of
// the bytes; on Windows in UTF-16, whatever the ANSI code page lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/child_process.h"
#include "e2e/program_under_test.h"
#include "e2e/storage_sessions.h"
#include "scratch_directory.h"

namespace tarvila::e2e {
namespace {

using tarvila::test::ReadFile;
using tarvila::test::WriteFile;

const std::string kHeader = "name,phone_code,year,population,area\r\n";
const std::string kTula = kHeader + "Тула,4872,1146,500,145\r\n";

struct Runner {
  const ScratchDirectory& folder;
  std::vector<std::string> environment;

  RunResult operator()(std::vector<std::string> arguments, std::string input = "") const {
    return RunTarvila({.input = std::move(input),
                       .arguments = std::move(arguments),
                       .environment = environment,
                       .working_directory = folder.path()});
  }
};

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// A Latin-1 name is no UTF-8, and the C locale has no character for a high
// byte: each name still names its own file, and two such names two files.
TEST(FileNames, KeepEveryByteOfANameOnPosix) {
  if (Program().windows) GTEST_SKIP() << "Windows names files in UTF-16; the next test shows them";
  for (const char* locale : {"LC_ALL=C.UTF-8", "LC_ALL=C"}) {
    SCOPED_TRACE(locale);
    const ScratchDirectory folder;
    const Runner run{folder, {locale}};
    WriteFile(folder / "in\xE9.csv", kTula);
    RunResult result = run({"--file", "db\xFF.dat", "--import-csv", "in\xE9.csv"});
    EXPECT_EQ(result.error_output, "");
    EXPECT_EQ(result.exit_status, 0);
    const std::optional<std::string> database = ReadFile(folder / "db\xFF.dat");
    ASSERT_TRUE(database.has_value());
    EXPECT_EQ(database->size(), 72u);
    for (const char* csv : {"out\xE9.csv", "out\xE8.csv"}) {
      result = run({"--file=db\xFF.dat", "--export-csv", csv});
      EXPECT_EQ(result.error_output, "");
      EXPECT_EQ(result.exit_status, 0);
      EXPECT_EQ(ReadFile(folder / csv), kTula);
    }
    // A lone argument, and a name typed at the export's question.
    result = run({"db\xFF.dat"}, "read\nsave\nexport\nr\xE9.txt\nexit\n");
    EXPECT_EQ(result.error_output, "");
    EXPECT_NE(result.output.find(kLoaded), std::string::npos) << result.output;
    EXPECT_NE(result.output.find(kSaved), std::string::npos) << result.output;
    EXPECT_EQ(ReadFile(folder / "db\xFF.dat"), database);
    // The report names the city in the 8-bit encoding of names: "Тула" in CP1251.
    EXPECT_TRUE(ReadFile(folder / "r\xE9.txt").value_or("").starts_with("\xD2\xF3\xEB\xE0\r\n"));
    EXPECT_EQ(folder.Entries(),
              Sorted({"db\xFF.dat", "in\xE9.csv", "out\xE8.csv", "out\xE9.csv", "r\xE9.txt"}));
  }
}

// Letters that the ANSI code page lacks are no reason to open another file:
// é and ü have look-alikes there, 日本 has none.
TEST(FileNames, NameTheirOwnFilesOutsideTheAnsiCodePage) {
  const ScratchDirectory folder;
  const Runner run{folder, {"LC_ALL=C.UTF-8"}};
  WriteFile(folder / "new.csv", kTula);
  const std::string zurich = Record("Zurich", 1, 2, 3, 4);
  WriteFile(folder / "Zurich.dat", zurich);
  RunResult result = run({"--file", "Zürich.dat", "--import-csv", "new.csv", "--replace"});
  EXPECT_EQ(result.error_output, "");
  EXPECT_EQ(result.exit_status, 0);
  for (const char* csv : {"café.csv", "日本.csv"}) {
    result = run({"Zürich.dat", "--export-csv", csv});
    EXPECT_EQ(result.error_output, "");
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(ReadFile(folder / csv), kTula);
  }
  EXPECT_EQ(ReadFile(folder / "Zurich.dat"), zurich);
  EXPECT_EQ(folder.Entries(),
            Sorted({"Zurich.dat", "Zürich.dat", "café.csv", "new.csv", "日本.csv"}));
}

// "~/" at the export's question is the home folder, as in the shell; a name
// that truly begins with "~" is given as "./~...".
TEST(FileNames, TypedWithATildeAndSlashAreInTheHomeFolder) {
  if (Program().windows) GTEST_SKIP() << "the Windows program's home is wine's profile folder";
  const ScratchDirectory folder;
  const ScratchDirectory home;
  const Runner run{folder, {"LC_ALL=C.UTF-8", "HOME=" + home.path()}};
  std::filesystem::create_directory(folder / "~");
  const RunResult result = run({},
                               "add\nТула\n4872\n1146\n500\n145\nexport\n~/тула.txt\n"
                               "export\n./~/тула.txt\nexit\n");
  EXPECT_EQ(result.error_output, "");
  EXPECT_NE(result.output.find("База данных экспортирована в файл ~/тула.txt\r\n"),
            std::string::npos)
      << result.output;
  // "Тула" in CP1251, as in every report.
  EXPECT_TRUE(ReadFile(home / "тула.txt").value_or("").starts_with("\xD2\xF3\xEB\xE0\r\n"));
  EXPECT_EQ(ReadFile(folder / "~/тула.txt"), ReadFile(home / "тула.txt"));
  EXPECT_EQ(home.Entries(), std::vector<std::string>{"тула.txt"});
}

}  // namespace
}  // namespace tarvila::e2e
