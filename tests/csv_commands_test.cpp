// The export and the import as the command line runs them: a list taken out
// and brought back gives the very database file a read and a save give, and
// an import that fails anywhere leaves the database file as it was.
#include "session/csv_commands.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "city_fixtures.h"
#include "faulty_file_system.h"
#include "memory_streams.h"
#include "scratch_directory.h"
#include "storage/database_file.h"
#include "test_console.h"
#include "test_files.h"

namespace tarvila::test {
namespace {

#ifdef _WIN32
constexpr int kFailed = 29;  // ERROR_WRITE_FAULT
#else
constexpr int kFailed = EIO;
#endif

// The one byte Windows-1251 leaves without a character.
constexpr char kUndefinedByte = '\x98';

const NameConversion& Names() {
  static const NameConversion names("CP1251");
  return names;
}

// One run of a command in a folder, its diagnostics kept.
struct CommandRun {
  explicit CommandRun(const files::FileSystem& files, std::string folder, std::u16string csv)
      : run{lines, files, TypedPath(folder + "/City.dat"), std::move(csv), Names()} {}
  MemorySink diagnostics;
  Diagnostics lines{diagnostics, "UTF-8", u"\n"};
  CsvRun run;
};

// The list through CSV and back into a fresh database file; the file's bytes.
std::string ThroughCsv(const Cities& cities, const CsvStyle& style) {
  const ScratchDirectory scratch;
  WriteFile(scratch / "Old.dat", DatabaseImage(cities));
  CommandRun out(TestFileSystem(), scratch.path(), u"-");
  out.run.database_path = TypedPath(scratch / "Old.dat");
  MemorySink csv;
  EXPECT_EQ(ExportCsv(out.run, style, csv), 0) << out.diagnostics.bytes();
  CommandRun in(TestFileSystem(), scratch.path(), u"-");
  MemorySource input({csv.bytes()});
  EXPECT_EQ(ImportCsv(in.run, false, input), 0) << in.diagnostics.bytes();
  return ReadFile(scratch / "City.dat").value_or("(none)");
}

// What read and save make of the list, every NaN being the one "nan" reads.
std::string ReadAndSaved(const Cities& cities) {
  Cities saved;
  for (TCity city : cities.All()) {
    if (std::isnan(city.Square)) city.Square = std::numeric_limits<double>::quiet_NaN();
    saved.Append(city);
  }
  return DatabaseImage(saved);
}

double RandomArea(std::mt19937_64& random) {
  static const std::vector<double> kSpecial = {std::numeric_limits<double>::quiet_NaN(),
                                               std::numeric_limits<double>::infinity(),
                                               -std::numeric_limits<double>::infinity(),
                                               -0.0,
                                               0.0,
                                               std::numeric_limits<double>::denorm_min(),
                                               -std::numeric_limits<double>::denorm_min(),
                                               std::numeric_limits<double>::min() / 3,
                                               std::numeric_limits<double>::max(),
                                               std::numeric_limits<double>::lowest()};
  if (random() % 4 == 0) return kSpecial[random() % kSpecial.size()];
  // Any bits at all, NaN payloads included.
  const std::uint64_t bits = random();
  double area;
  std::memcpy(&area, &bits, sizeof area);
  return area;
}

Cities RandomList(std::mt19937_64& random, std::size_t count) {
  Cities cities;
  for (std::size_t i = 0; i < count; ++i) {
    std::string name(random() % (kNameCapacity + 1), ' ');
    for (char& c : name) {
      do c = static_cast<char>(random());
      while (c == kUndefinedByte);
    }
    cities.Append(City(name, static_cast<std::uint16_t>(random()),
                       static_cast<std::int32_t>(random()), static_cast<std::int32_t>(random()),
                       RandomArea(random)));
  }
  return cities;
}

TEST(CsvRoundTrip, RandomListsComeBackAsReadAndSaveGiveThem) {
  std::mt19937_64 random(20261215);
  for (int list = 0; list < 20; ++list) {
    const Cities cities = RandomList(random, list * 7);
    SCOPED_TRACE("list " + std::to_string(list));
    EXPECT_EQ(ThroughCsv(cities, kPlainCsv), ReadAndSaved(cities));
    EXPECT_EQ(ThroughCsv(cities, kSpreadsheetCsv), ReadAndSaved(cities));
    // An English locale's spreadsheet style has the plain separators.
    EXPECT_EQ(ThroughCsv(cities, SpreadsheetCsv(u'.', 0)), ReadAndSaved(cities));
  }
}

TEST(CsvRoundTrip, EveryNameByteButTheUndefinedOne) {
  Cities cities;
  for (int byte = 0; byte < 256; ++byte) {
    if (static_cast<char>(byte) == kUndefinedByte) continue;
    cities.Append(City(std::string(3, static_cast<char>(byte)), 1, 2, 3, 4));
  }
  EXPECT_EQ(ThroughCsv(cities, kPlainCsv), DatabaseImage(cities));
}

TEST(CsvRoundTrip, DamagedFileCorpus) {
  const std::filesystem::path corpus =
      std::filesystem::path(TARVILA_SOURCE_DIR) / "fuzz" / "corpus" / "database_file";
  if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    SCOPED_TRACE(entry.path().filename().string());
    Cities cities;
    try {
      cities = LoadCities(TestFileSystem(), TypedPath(entry.path().string()));
    } catch (const EInOutError&) {
      continue;  // what read refuses has nothing to take out
    }
    EXPECT_EQ(ThroughCsv(cities, kPlainCsv), ReadAndSaved(cities));
  }
}

TEST(CsvImport, AppendsOrReplacesAndRefusesAsAWhole) {
  const Cities old_list = ListOf({City("old", 1, 2, 3, 4)});
  const std::string csv = "name,phone_code,year,population,area\r\nnew,5,6,7,8\r\n";
  const Cities added = ListOf({City("new", 5, 6, 7, 8)});
  struct Case {
    const char* what;
    bool replace;
    std::string csv;
    int status;
    std::string database;
    std::string diagnostics;
  };
  const std::vector<Case> cases = {
      {"appended", false, csv, 0, DatabaseImage(old_list) + DatabaseImage(added), ""},
      {"replaced", true, csv, 0, DatabaseImage(added), ""},
      {"other columns named, a few", true,
       "id,name,phone_code,year,population,area,a,b,c,d\r\n1,new,5,6,7,8,,,,\r\n", 0,
       DatabaseImage(added),
       "tarvila: in.csv:1: столбцы не используются: \"id\", \"a\", \"b\" и ещё 2\n"},
      {"refused", false, csv + "bad,x,1,1,1\r\n", 1, DatabaseImage(old_list),
       "tarvila: in.csv:3: телефонный код не число от 0 до 65535: \"x\"\n"
       "tarvila: in.csv: строк с ошибками: 1; файл базы данных не изменён\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScratchDirectory scratch;
    WriteFile(scratch / "City.dat", DatabaseImage(old_list));
    WriteFile(scratch / "in.csv", c.csv);
    CommandRun in(TestFileSystem(), scratch.path(), TypedPath(scratch / "in.csv"));
    MemorySource no_input({});
    EXPECT_EQ(ImportCsv(in.run, c.replace, no_input), c.status);
    EXPECT_EQ(ReadFile(scratch / "City.dat"), c.database);
    std::string diagnostics = in.diagnostics.bytes();
    for (std::size_t at; (at = diagnostics.find(scratch.path() + "/")) != std::string::npos;) {
      diagnostics.erase(at, scratch.path().size() + 1);
    }
    EXPECT_EQ(diagnostics, c.diagnostics);
  }
}

// Calls `attempt(kind, number)` for every file operation that a run made, as
// counted in `counts` (one count a kind of kFileOperations), so that each
// can be made to fail in turn; returns how many there were.
template <typename Attempt>
int ForEachFailurePoint(const std::vector<int>& counts, Attempt attempt) {
  int points = 0;
  for (std::size_t k = 0; k < kFileOperations.size(); ++k) {
    for (int number = 1; number <= counts[k]; ++number) {
      SCOPED_TRACE(std::string(NameOf(kFileOperations[k])) + " #" + std::to_string(number));
      ++points;
      attempt(kFileOperations[k], number);
    }
  }
  return points;
}

// Every file operation of an import, from opening the CSV to the save's last
// step, made to fail in turn: the status is 1, the database file keeps every
// byte, and no temporary file stays.
TEST(CsvImport, EveryFailurePointLeavesTheDatabaseWhole) {
  const std::string old_image = DatabaseImage(ListOf({City("old", 1, 2, 3, 4)}));
  const std::string csv = "name,phone_code,year,population,area\r\nnew,5,6,7,8\r\n";
  const auto import = [&](const ScratchDirectory& scratch, std::optional<FileOperation> kind,
                          int number) {
    WriteFile(scratch / "City.dat", old_image);
    WriteFile(scratch / "in.csv", csv);
    FaultyFileSystem files(TestFileSystem(), scratch.path());
    if (kind) files.FailAt(*kind, number, kFailed);
    CommandRun in(files, scratch.path(), u"in.csv");
    in.run.database_path = u"City.dat";
    MemorySource no_input({});
    const int status = ImportCsv(in.run, false, no_input);
    std::vector<int> counts;
    for (const FileOperation k : kFileOperations) counts.push_back(files.Count(k));
    return std::pair{status, counts};
  };
  const ScratchDirectory unhurt;
  const auto [status, counts] = import(unhurt, std::nullopt, 0);
  ASSERT_EQ(status, 0);
  const std::string new_image = ReadFile(unhurt / "City.dat").value_or("");
  ASSERT_NE(new_image, old_image);
  const int points = ForEachFailurePoint(counts, [&](FileOperation kind, int number) {
    const ScratchDirectory scratch;
    const auto [failed_status, ignored] = import(scratch, kind, number);
    const std::optional<std::string> database = ReadFile(scratch / "City.dat");
    // A failure after the new content is whole on disk may still be told.
    EXPECT_TRUE(database == old_image || database == new_image);
    if (database == old_image) {
      EXPECT_EQ(failed_status, 1);
    } else {
      EXPECT_EQ(database, new_image);
    }
    EXPECT_EQ(scratch.Entries(), std::vector<std::string>({"City.dat", "in.csv"}));
  });
  EXPECT_GT(points, 5);
}

// A CSV file that keeps other names is written in place, which takes the
// room for the CSV first: it holds what the export writes to a stream, and
// so does every other name of it.
TEST(CsvExport, AFileWrittenInPlaceHoldsTheWholeCsv) {
  const ScratchDirectory scratch;
  std::mt19937_64 random(495);
  WriteFile(scratch / "City.dat", DatabaseImage(RandomList(random, 300)));
  for (const CsvStyle& style : {kPlainCsv, kSpreadsheetCsv}) {
    CommandRun to_stream(TestFileSystem(), scratch.path(), u"-");
    MemorySink csv;
    ASSERT_EQ(ExportCsv(to_stream.run, style, csv), 0);
    WriteFile(scratch / "out.csv", "old");
    std::filesystem::remove(scratch / "other.csv");
    std::filesystem::create_hard_link(scratch / "out.csv", scratch / "other.csv");
    CommandRun to_file(TestFileSystem(), scratch.path(), TypedPath(scratch / "out.csv"));
    MemorySink no_output;
    EXPECT_EQ(ExportCsv(to_file.run, style, no_output), 0) << to_file.diagnostics.bytes();
    EXPECT_EQ(ReadFile(scratch / "out.csv"), csv.bytes());
    EXPECT_EQ(ReadFile(scratch / "other.csv"), csv.bytes());
  }
  EXPECT_EQ(scratch.Entries(), std::vector<std::string>({"City.dat", "other.csv", "out.csv"}));
}

// Every file operation of an export to a file made to fail in turn: the
// CSV file holds its old content or the whole new one, never a part, and no
// temporary file stays.
TEST(CsvExport, EveryFailurePointLeavesTheOldCsvWhole) {
  const std::string old_csv = "name,phone_code,year,population,area\r\nold,1,2,3,4\r\n";
  const std::string image = DatabaseImage(ListOf({City("new", 5, 6, 7, 8.5), City("=1", 9)}));
  const auto export_csv = [&](const ScratchDirectory& scratch, std::optional<FileOperation> kind,
                              int number) {
    WriteFile(scratch / "City.dat", image);
    WriteFile(scratch / "out.csv", old_csv);
    FaultyFileSystem files(TestFileSystem(), scratch.path());
    if (kind) files.FailAt(*kind, number, kFailed);
    CommandRun out(files, scratch.path(), u"out.csv");
    out.run.database_path = u"City.dat";
    MemorySink no_output;
    const int status = ExportCsv(out.run, kSpreadsheetCsv, no_output);
    std::vector<int> counts;
    for (const FileOperation k : kFileOperations) counts.push_back(files.Count(k));
    return std::pair{status, counts};
  };
  const ScratchDirectory unhurt;
  const auto [status, counts] = export_csv(unhurt, std::nullopt, 0);
  ASSERT_EQ(status, 0);
  const std::string new_csv = ReadFile(unhurt / "out.csv").value_or("");
  ASSERT_NE(new_csv, old_csv);
  const int points = ForEachFailurePoint(counts, [&](FileOperation kind, int number) {
    const ScratchDirectory scratch;
    const auto [failed_status, ignored] = export_csv(scratch, kind, number);
    const std::optional<std::string> csv = ReadFile(scratch / "out.csv");
    EXPECT_TRUE(csv == old_csv || csv == new_csv) << csv.value_or("(none)");
    if (csv == old_csv) {
      EXPECT_EQ(failed_status, 1);
    }
    EXPECT_EQ(scratch.Entries(), std::vector<std::string>({"City.dat", "out.csv"}));
  });
  EXPECT_GT(points, 5);
}

}  // namespace
}  // namespace tarvila::test
