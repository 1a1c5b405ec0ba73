// A save in place ended abruptly before each of its file operations in turn,
// as a kill or a crash ends it: nothing of the program runs afterwards. The
// next open must find the old database or the new one, whole, and leave
// nothing beside it: the old one where the save had not yet removed its
// journal, the new one after.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "abrupt_end.h"
#include "city_fixtures.h"
#include "faulty_file_system.h"
#include "scratch_directory.h"
#include "storage/database_file.h"
#include "test_files.h"

namespace tarvila::test {
namespace {

const Cities kOld = ListOf({City("old", 1, 2, 3, 4), City("older", 5, 6, 7, 8), City("oldest", 9)});
const Cities kAdded = ListOf({City("added", 10, 11, 12, 13)});

struct Interruption {
  const char* what;
  Cities saved;         // the list saved over the old one
  bool append = false;  // the old cities read by the save and `saved` added, as an import does
};

const std::vector<Interruption> kInterruptions = {
    {"every record changes",
     ListOf({City("new", 1), City("newer", 2), City("newest", 3), City("newer still", 4)})},
    {"the last city goes", ListOf({City("old", 1, 2, 3, 4), City("older", 5, 6, 7, 8)})},
    {"a city is added at the end, as an import does", kAdded, true},
};

std::string Expected(const Interruption& interruption) {
  if (!interruption.append) return DatabaseImage(interruption.saved);
  return DatabaseImage(kOld) + DatabaseImage(interruption.saved);
}

void Save(const files::FileSystem& files, const Interruption& interruption) {
  if (interruption.append) {
    AppendCities(files, u"City.dat", interruption.saved);
  } else {
    SaveCities(files, u"City.dat", interruption.saved);
  }
}

// A file with a second name is written in place.
void PrepareLinkedDatabase(const ScratchDirectory& scratch) {
  WriteFile(scratch / "City.dat", DatabaseImage(kOld));
  std::filesystem::create_hard_link(scratch / "City.dat", scratch / "Link.dat");
}

constexpr const char* kEndsAt = "TARVILA_SAVE_ENDS_AT";
constexpr const char* kChild = "InterruptedSave.DISABLED_ChildEndingBeforeAnOperation";

// Run by the test below in a child process: "<interruption> <operation> <folder>".
TEST(InterruptedSave, DISABLED_ChildEndingBeforeAnOperation) {
  const char* asked = std::getenv(kEndsAt);
  ASSERT_NE(asked, nullptr) << "run by InterruptedSave.EveryMomentOfASaveInPlace";
  std::istringstream words(asked);
  std::size_t interruption = 0;
  int operation = 0;
  std::string folder;
  words >> interruption >> operation;
  std::getline(words >> std::ws, folder);
  FaultyFileSystem files(TestFileSystem(), folder);
  files.RunBefore(operation, EndAbruptly);
  Save(files, kInterruptions.at(interruption));
  EndAbruptly();
}

TEST(InterruptedSave, EveryMomentOfASaveInPlace) {
  for (std::size_t i = 0; i < kInterruptions.size(); ++i) {
    const Interruption& interruption = kInterruptions[i];
    SCOPED_TRACE(interruption.what);
    std::vector<FileOperation> operations;
    {
      const ScratchDirectory unhurt;
      PrepareLinkedDatabase(unhurt);
      FaultyFileSystem files(TestFileSystem(), unhurt.path());
      Save(files, interruption);
      ASSERT_EQ(ReadFile(unhurt / "City.dat"), Expected(interruption));
      operations = files.Operations();
    }
    // Removing the journal ends the save.
    const auto removal = std::find(operations.begin(), operations.end(), FileOperation::kRemove);
    ASSERT_NE(removal, operations.end());
    const int ending = static_cast<int>(removal - operations.begin()) + 1;
    // The last moment comes after the save's last operation.
    for (int operation = 1; operation <= static_cast<int>(operations.size()) + 1; ++operation) {
      SCOPED_TRACE(operation > static_cast<int>(operations.size())
                       ? std::string("ended after the save")
                       : "ended before operation " + std::to_string(operation) + ", " +
                             NameOf(operations[operation - 1]));
      const ScratchDirectory scratch;
      PrepareLinkedDatabase(scratch);
      ASSERT_TRUE(RunTestInChild(
          kChild, kEndsAt,
          std::to_string(i) + " " + std::to_string(operation) + " " + scratch.path()));
      std::vector<std::u16string> notes;
      const Cities opened =
          LoadCities(TestFileSystem(), TypedPath(scratch / "City.dat"), LoadWay::kQuickest,
                     [&](std::u16string_view note) { notes.emplace_back(note); });
      const std::string whole = operation <= ending ? DatabaseImage(kOld) : Expected(interruption);
      EXPECT_EQ(DatabaseImage(opened), whole);
      EXPECT_EQ(ReadFile(scratch / "City.dat"), whole);
      EXPECT_EQ(scratch.Entries(), (std::vector<std::string>{"City.dat", "Link.dat"}));
      EXPECT_LE(notes.size(), 1u);
    }
  }
}

}  // namespace
}  // namespace tarvila::test
