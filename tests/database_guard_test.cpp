// Both exports refuse to write over the database file, by whatever name it
// is reached, and leave it whole; any other file they write.
#include "storage/database_guard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "city_fixtures.h"
#include "console/errors.h"
#include "scratch_directory.h"
#include "storage/csv_export.h"
#include "storage/text_export.h"
#include "test_files.h"

namespace tarvila::test {
namespace {

using Export = std::function<void(std::u16string_view path, std::u16string_view database)>;

// Hides the different parameter orders of the two exports, so one loop can run both; `what` names
// the export in a failure's trace.
struct NamedExport {
  const char* what;
  Export run;
};

const NamedExport kExports[] = {
    {"the text export",
     [](std::u16string_view path, std::u16string_view database) {
       ExportToFile(TestFileSystem(), path, "CP1251", ListOf({City("Tver", 4822)}), u'.', database);
     }},
    {"the CSV export",
     [](std::u16string_view path, std::u16string_view database) {
       // Built on the first CSV call and reused by the later cases.
       static const NameConversion names("CP1251");
       ExportCsvToFile(TestFileSystem(), path, database, ListOf({City("Tver", 4822)}), kPlainCsv,
                       names);
     }},
};

// The reason an export gives when it refused, or "" where it wrote.
std::u16string Refusal(const Export& run, const std::string& path, const std::string& database) {
  // Only EInOutError counts as a refusal; another exception type escapes and fails the test
  // instead of passing as a reason.
  try {
    run(TypedPath(path), TypedPath(database));
  } catch (const EInOutError& failure) {
    return failure.Reason();
  }
  return u"";
}

TEST(DatabaseGuard, NeitherExportWritesOverTheDatabaseByAnyName) {
  const std::string kImage = "the database's bytes";
  struct Case {
    const char* what;
    // Makes the name in `dir`, and gives it.
    std::function<std::string(const ScratchDirectory& dir)> name;
    bool refused;
  };
  const Case cases[] = {
      {"its own name", [](const ScratchDirectory& dir) { return dir / "City.dat"; }, true},
      {"a spelling through a folder and back",
       [](const ScratchDirectory& dir) {
         // The folder has to exist, or a system that resolves ".." step by step would not find the
         // database through it.
         std::filesystem::create_directory(dir / "sub");
         return dir / "sub/../City.dat";
       },
       true},
      {"a second name of the same file",
       [](const ScratchDirectory& dir) {
         // Neither path can be turned into the other by tidying its text; only the file's identity
         // shows they are one.
         std::filesystem::create_hard_link(dir / "City.dat", dir / "report");
         return dir / "report";
       },
       true},
      {"another file", [](const ScratchDirectory& dir) { return dir / "report"; }, false},
  };
  for (const NamedExport& each : kExports) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(each.what) + " to " + c.what);
      // A fresh directory for each pair: a "report" left by an earlier case would make
      // create_hard_link throw.
      const ScratchDirectory scratch;
      WriteFile(scratch / "City.dat", kImage);
      // Called after the image is written, because a hard link needs an existing file to point to.
      const std::string name = c.name(scratch);
      EXPECT_EQ(Refusal(each.run, name, scratch / "City.dat"),
                c.refused ? u"это файл базы данных" : u"");
      // Compared after refusals too, so an export that truncates the file before throwing fails
      // here.
      EXPECT_EQ(ReadFile(scratch / "City.dat"), kImage);
      if (!c.refused) {
        // A missing file and an empty one both become "", so either fails.
        EXPECT_NE(ReadFile(name).value_or(""), "");
      }
    }
  }
}

}  // namespace
}  // namespace tarvila::test
