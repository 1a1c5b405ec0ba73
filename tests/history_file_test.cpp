// The command history kept between runs: where it lives, what makes it
// unusable, and how it is written.
#include "platform/history_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <map>
#include <string>

#include "scratch_directory.h"

namespace tarvila::platform {
namespace {

using tarvila::test::ReadFile;
using tarvila::test::ScratchDirectory;
using tarvila::test::WriteFile;
using ::testing::ElementsAre;

TEST(HistoryFilePath, FollowsTheVariablesInOrder) {
  using Environment = std::map<std::string, std::string>;
  struct Case {
    const char* what;
    Environment environment;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {"chosen file first",
       {{"TARVILA_HISTORY", "/x/h"}, {"XDG_STATE_HOME", "/s"}, {"HOME", "/home/u"}},
       "/x/h"},
      {"set and empty: no file", {{"TARVILA_HISTORY", ""}, {"HOME", "/home/u"}}, std::nullopt},
      {"the state folder", {{"XDG_STATE_HOME", "/s"}, {"HOME", "/home/u"}}, "/s/tarvila/history"},
      {"a relative state folder is ignored",
       {{"XDG_STATE_HOME", "s"}, {"HOME", "/home/u"}},
       "/home/u/.local/state/tarvila/history"},
      {"an empty state folder is ignored",
       {{"XDG_STATE_HOME", ""}, {"HOME", "/home/u"}},
       "/home/u/.local/state/tarvila/history"},
      {"home alone", {{"HOME", "/home/u"}}, "/home/u/.local/state/tarvila/history"},
      {"no home", {}, std::nullopt},
      {"an empty home", {{"HOME", ""}}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto lookup = [&](const char* name) -> const char* {
      const auto found = c.environment.find(name);
      return found == c.environment.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(HistoryFilePath(lookup), c.path) << c.what;
  }
}

class HistoryFileTest : public ::testing::Test {
 protected:
  void SetUp() override { uselocale(utf8_); }
  void TearDown() override {
    uselocale(LC_GLOBAL_LOCALE);
    freelocale(utf8_);
  }

  locale_t utf8_ = newlocale(LC_ALL_MASK, "C.UTF-8", locale_t{});
  ScratchDirectory scratch_;
};

TEST_F(HistoryFileTest, StartsEmptyAndMakesItsFoldersAndAFileForTheOwnerAlone) {
  const std::string path = scratch_ / "state/tarvila/history";
  auto history = HistoryFile::Open(path);
  ASSERT_TRUE(history);
  EXPECT_TRUE(history->Lines().empty());
  EXPECT_TRUE(history->Add("print"));
  EXPECT_TRUE(history->Add("find"));
  EXPECT_EQ(ReadFile(path), "print\nfind\n");
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  // Nothing is left beside it.
  EXPECT_THAT(scratch_.Entries(), ElementsAre("state"));
  EXPECT_EQ(HistoryFile::Open(path)->Lines(), (std::vector<std::string>{"print", "find"}));
}

TEST_F(HistoryFileTest, RefusesWhatIsNoTextFile) {
  const std::string folder = scratch_ / "folder";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  WriteFile(scratch_ / "binary", std::string("print\0\1", 7));
  WriteFile(scratch_ / "latin1", "K\xf6ln\n");
  WriteFile(scratch_ / "file", "print\n");
  EXPECT_FALSE(HistoryFile::Open(folder)) << "a folder";
  EXPECT_FALSE(HistoryFile::Open(scratch_ / "binary")) << "a NUL byte";
  EXPECT_FALSE(HistoryFile::Open(scratch_ / "latin1")) << "not the locale's encoding";
  EXPECT_FALSE(HistoryFile::Open(scratch_ / "file/history")) << "a file in place of a folder";
}

TEST_F(HistoryFileTest, KeepsTheNewestThousandLinesAndWhatAnotherRunAdded) {
  const std::string path = scratch_ / "history";
  std::string old_lines;
  for (int i = 0; i < 1000; ++i) old_lines += "old " + std::to_string(i) + "\n";
  WriteFile(path, old_lines);
  auto first = HistoryFile::Open(path);
  auto second = HistoryFile::Open(path);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->Lines().size(), 1000u);
  EXPECT_TRUE(first->Add("first run"));
  EXPECT_TRUE(second->Add("second run"));
  const auto lines = HistoryFile::Open(path)->Lines();
  ASSERT_EQ(lines.size(), kHistoryFileLines);
  EXPECT_EQ(lines.front(), "old 2");
  EXPECT_THAT(std::vector(lines.end() - 2, lines.end()), ElementsAre("first run", "second run"));
}

TEST_F(HistoryFileTest, AWriteThatFailsKeepsTheCommandForTheNextOne) {
  const std::string folder = scratch_ / "state";
  auto history = HistoryFile::Open(folder + "/history");
  ASSERT_TRUE(history);
  // A file where the folder must go: no write, even for root.
  WriteFile(folder, "");
  EXPECT_FALSE(history->Add("print"));
  ASSERT_EQ(unlink(folder.c_str()), 0);
  EXPECT_TRUE(history->Add("find"));
  EXPECT_EQ(ReadFile(folder + "/history"), "print\nfind\n");
}

TEST_F(HistoryFileTest, WhatIsNoRegularFileIsNeitherReadNorReplaced) {
  // A device, as /dev/null is, which only the superuser can make.
  if (geteuid() != 0) GTEST_SKIP() << "making a device needs root";
  const std::string path = scratch_ / "history";
  ASSERT_EQ(mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  EXPECT_FALSE(HistoryFile::Open(path)) << "no history lasts in a device";
  // A device in place of the file by the time of the write.
  ASSERT_EQ(unlink(path.c_str()), 0);
  auto history = HistoryFile::Open(path);
  ASSERT_TRUE(history);
  ASSERT_EQ(mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  EXPECT_FALSE(history->Add("print"));
  struct stat status {};
  ASSERT_EQ(lstat(path.c_str(), &status), 0);
  EXPECT_TRUE(S_ISCHR(status.st_mode)) << "the device was replaced";
  EXPECT_THAT(scratch_.Entries(), ElementsAre("history"));
}

TEST_F(HistoryFileTest, ASymbolicLinkStaysOneAndItsFileTakesTheHistory) {
  const std::string kept = scratch_ / "kept";
  ASSERT_EQ(mkdir(kept.c_str(), 0700), 0);
  WriteFile(kept + "/history", "print\n");
  const std::string path = scratch_ / "history";
  ASSERT_EQ(symlink("kept/history", path.c_str()), 0);
  auto history = HistoryFile::Open(path);
  ASSERT_TRUE(history);
  EXPECT_TRUE(history->Add("find"));
  struct stat status {};
  ASSERT_EQ(lstat(path.c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_EQ(ReadFile(kept + "/history"), "print\nfind\n");
  EXPECT_THAT(scratch_.Entries(), ElementsAre("history", "kept"));
}

// Root running with a user's HOME (sudo -E) must leave the home usable by
// its owner: everything made there is the owner's, and stays so.
TEST_F(HistoryFileTest, RootMakesItsFoldersAndFileForTheOwnerOfTheHome) {
  if (geteuid() != 0) GTEST_SKIP() << "giving files to another user needs root";
  constexpr uid_t kUser = 65534;
  constexpr gid_t kGroup = 65533;
  const std::string home = scratch_ / "home";
  ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
  ASSERT_EQ(chown(home.c_str(), kUser, kGroup), 0);
  const std::string path = home + "/.local/state/tarvila/history";
  auto history = HistoryFile::Open(path);
  ASSERT_TRUE(history);
  EXPECT_TRUE(history->Add("print"));
  EXPECT_TRUE(history->Add("find"));  // over a file that is there now
  EXPECT_EQ(ReadFile(path), "print\nfind\n");
  struct Made {
    std::string path;
    mode_t mode;
  };
  for (const Made& made : {Made{home + "/.local", 0700}, Made{home + "/.local/state", 0700},
                           Made{home + "/.local/state/tarvila", 0700}, Made{path, 0600}}) {
    struct stat status {};
    ASSERT_EQ(lstat(made.path.c_str(), &status), 0) << made.path;
    EXPECT_EQ(status.st_uid, kUser) << made.path;
    EXPECT_EQ(status.st_gid, kGroup) << made.path;
    EXPECT_EQ(status.st_mode & 07777, made.mode) << made.path;
  }
}

}  // namespace
}  // namespace tarvila::platform
