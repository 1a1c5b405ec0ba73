// The command line's reading: which request the arguments make, which file
// they name, and what is left unused.
#include "session/arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvila {
namespace {

using Words = std::vector<std::u16string>;
using Views = std::vector<std::u16string_view>;

// The conventions differ in slash_options alone: with it set, "/?" asks for help; without it, "/?"
// is a path like "/srv/cities.dat" and names the database file.
constexpr platform::CommandLineConventions kPosix{.slash_options = false};
constexpr platform::CommandLineConventions kWindows{.slash_options = true};

// One row of a table: the arguments and the whole reading expected of them. An empty database_path
// means that no file was named.
struct ReadingCase {
  const char* what;
  Words arguments;
  Request request;
  std::u16string database_path;
  // These are views of string literals, which live as long as the program, so a row may be copied
  // into its vector freely.
  Views unused;
  // Last and with a default, so that only the rows about Windows have to name it.
  platform::CommandLineConventions conventions = kPosix;
};

// Runs each row on its own reading. The checks are EXPECT, not ASSERT, so a row that fails does
// not hide the rows after it, and the trace tells which row it was. Usage errors are not compared
// here; they have their own table and loop.
void ExpectReadings(const std::vector<ReadingCase>& cases) {
  for (const ReadingCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ArgumentReading reading = ReadArguments(c.arguments, c.conventions);
    EXPECT_EQ(reading.request, c.request);
    EXPECT_EQ(reading.database_path, c.database_path);
    // Compared element by element, so the order of the unused arguments counts as well as their
    // text.
    EXPECT_EQ(reading.unused, c.unused);
  }
}

TEST(ReadArguments, TakesALoneArgumentForTheDatabaseFile) {
  const std::vector<ReadingCase> cases = {
      {"nothing", {}, Request::kSession, u"", {}},
      {"a file dropped onto the program",
       {u"Мои города.dat"},
       Request::kSession,
       u"Мои города.dat",
       {}},
      {"the same by --file", {u"--file", u"cities.dat"}, Request::kSession, u"cities.dat", {}},
      {"and by --file=", {u"--file=cities.dat"}, Request::kSession, u"cities.dat", {}},
      {"a full Windows path",
       {u"C:\\Users\\Иван\\города.dat"},
       Request::kSession,
       u"C:\\Users\\Иван\\города.dat",
       {},
       kWindows},
      {"a path from the root", {u"/srv/cities.dat"}, Request::kSession, u"/srv/cities.dat", {}},
      {"on POSIX /? is a path", {u"/?"}, Request::kSession, u"/?", {}},
      {"with an export",
       {u"cities.dat", u"--export-csv", u"-"},
       Request::kExportCsv,
       u"cities.dat",
       {}},
      {"after an import's value",
       {u"--import-csv", u"in.csv", u"cities.dat", u"--replace"},
       Request::kImportCsv,
       u"cities.dat",
       {}},
      {"after the end of options, even with a dash",
       {u"--", u"-odd.dat"},
       Request::kSession,
       u"-odd.dat",
       {}},
      // A byte that the locale has no character for stays in the name.
      {"a kept byte", {u"db\xDCFF.dat"}, Request::kSession, u"db\xDCFF.dat", {}},
  };
  ExpectReadings(cases);
}

// An argument without a use does not stop the program: the request stays kSession and the argument
// is only listed. An unknown option takes no value either, so in "-x cities.dat" the file is still
// the database.
TEST(ReadArguments, NamesWhatItDoesNotUse) {
  const std::vector<ReadingCase> cases = {
      {"a mistyped option", {u"--verison"}, Request::kSession, u"", {u"--verison"}},
      {"an unknown short option",
       {u"-x", u"cities.dat"},
       Request::kSession,
       u"cities.dat",
       {u"-x"}},
      {"an empty argument", {u""}, Request::kSession, u"", {u""}},
      // "-" is a standard stream, which no database file can be.
      {"a lone dash", {u"-"}, Request::kSession, u"", {u"-"}},
      {"a dash after the end of options", {u"--", u"-"}, Request::kSession, u"", {u"-"}},
      {"several, in their order",
       {u"-a b", u"--Тверь"},
       Request::kSession,
       u"",
       {u"-a b", u"--Тверь"}},
  };
  ExpectReadings(cases);
}

// Help and version win over errors found earlier in the line: "a.dat b.dat" alone is a usage
// error, but with "--help" after it the request is kHelp. The database path is then expected
// empty, even where a file came first. After "--" the word "--help" is a file name.
TEST(ReadArguments, HelpAndVersionDecideFirst) {
  const std::vector<ReadingCase> cases = {
      {"help after a file", {u"cities.dat", u"-h"}, Request::kHelp, u"", {}},
      {"help after two files", {u"a.dat", u"b.dat", u"--help"}, Request::kHelp, u"", {}},
      {"the Windows switch", {u"/?"}, Request::kHelp, u"", {}, kWindows},
      {"the first of two", {u"--version", u"--help"}, Request::kVersion, u"", {}},
      {"not after the end of options", {u"--", u"--help"}, Request::kSession, u"--help", {}},
  };
  ExpectReadings(cases);
}

// Here option is the text that the message quotes: the surplus file's name for a second database
// file, otherwise the option at fault, without its "=", so "--file=" is reported as "--file".
struct UsageErrorCase {
  const char* what;
  Words arguments;
  UsageError error;
  std::u16string option;
};

// Two database files cannot both be meant, and neither is guessed.
TEST(ReadArguments, RefusesWhatCannotBeObeyed) {
  // Naming the same file twice is refused too, as the names are not compared. Where a line has
  // several errors the earliest counts: b.dat is reported before the missing value of
  // "--export-csv".
  const std::vector<UsageErrorCase> cases = {
      {"two lone arguments", {u"a.dat", u"b.dat"}, UsageError::kSecondDatabaseFile, u"b.dat"},
      {"a lone argument and --file",
       {u"a.dat", u"--file", u"b.dat"},
       UsageError::kSecondDatabaseFile,
       u"b.dat"},
      {"--file and a lone argument",
       {u"--file=a.dat", u"b.dat"},
       UsageError::kSecondDatabaseFile,
       u"b.dat"},
      {"--file twice",
       {u"--file", u"a.dat", u"--file", u"a.dat"},
       UsageError::kSecondDatabaseFile,
       u"a.dat"},
      {"a lone argument after the end of options",
       {u"a.dat", u"--", u"b.dat"},
       UsageError::kSecondDatabaseFile,
       u"b.dat"},
      {"the first error is told",
       {u"--file", u"a.dat", u"b.dat", u"--export-csv"},
       UsageError::kSecondDatabaseFile,
       u"b.dat"},
      {"a missing value", {u"--export-csv"}, UsageError::kMissingValue, u"--export-csv"},
      {"an empty value", {u"--file="}, UsageError::kMissingValue, u"--file"},
      {"--replace alone", {u"--replace"}, UsageError::kReplaceWithoutImport, u"--replace"},
      {"--spreadsheet with an import",
       {u"--spreadsheet", u"--import-csv", u"a"},
       UsageError::kSpreadsheetWithoutExport,
       u"--spreadsheet"},
      {"export and import",
       {u"--export-csv", u"a", u"--import-csv", u"b"},
       UsageError::kExportAndImport,
       u"--import-csv"},
  };
  for (const UsageErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ArgumentReading reading = ReadArguments(c.arguments, kPosix);
    // The path and the unused arguments are left unchecked, since this table promises nothing
    // about them after an error.
    EXPECT_EQ(reading.request, Request::kUsageError);
    EXPECT_EQ(reading.usage_error, c.error);
    EXPECT_EQ(reading.usage_option, c.option);
  }
}

// A name is shown with U+FFFD for each byte that is no character, and kept
// whole in the reading.
TEST(ArgumentTexts, ShowKeptBytesAsReplacementCharacters) {
  EXPECT_EQ(UnusedArgumentText(u"-\xDCE9"),
            u"аргумент \"-\uFFFD\" не используется; справка: tarvila --help");
  EXPECT_EQ(UsageErrorText(UsageError::kSecondDatabaseFile, u"b\xDCE9.dat"),
            u"второй файл базы данных \"b\uFFFD.dat\"; справка: tarvila --help");
}

}  // namespace
}  // namespace tarvila
