// The command history kept between runs: where it lives, what makes it
// unusable, and how it is written.
#include "terminal/history_file.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "scratch_directory.h"

namespace tarvila::test {
namespace {

TEST(HistoryFilePath, FollowsTheVariablesInOrder) {
  using Environment = std::map<std::string, std::string>;
  struct Case {
    const char* what;
    Environment environment;
    // No value means that no history is kept at all, which is different from a path that cannot be
    // used.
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
    // Takes the place of getenv: null for a variable that is not set, an empty string for one set
    // to nothing. The second case depends on the difference, since an empty TARVILA_HISTORY turns
    // the history off while an unset one falls through to the folders.
    const auto lookup = [&](const char* name) -> const char* {
      const auto found = c.environment.find(name);
      return found == c.environment.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(terminal::HistoryFilePath(lookup), c.path) << c.what;
  }
}

class HistoryFileTest : public ::testing::Test {
 protected:
  // uselocale changes the locale of the calling thread only, so the encoding the history is
  // checked against does not depend on the environment of the test run.
  void SetUp() override { uselocale(utf8_); }
  void TearDown() override {
    // The thread must leave the locale before it is freed; freeing one still in use is undefined.
    uselocale(LC_GLOBAL_LOCALE);
    freelocale(utf8_);
  }

  locale_t utf8_ = newlocale(LC_ALL_MASK, "C.UTF-8", locale_t{});
  ScratchDirectory scratch_;
};

TEST_F(HistoryFileTest, StartsEmptyAndMakesItsFoldersAndAFileForTheOwnerAlone) {
  const std::string path = scratch_ / "state/tarvila/history";
  auto history = terminal::HistoryFile::Open(path);
  ASSERT_TRUE(history);
  // A file that does not exist yet is an empty history and no failure; Open still gives an object
  // to add to.
  EXPECT_TRUE(history->Lines().empty());
  EXPECT_EQ(history->Add("print"), terminal::HistoryWrite::kWritten);
  EXPECT_EQ(history->Add("find"), terminal::HistoryWrite::kWritten);
  // Each command is in the file as soon as its Add returns, one to a line and with a newline after
  // the last as well.
  EXPECT_EQ(ReadFile(path), "print\nfind\n");
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  // The mask drops the file type from st_mode and keeps the permission bits with set-user-ID,
  // set-group-ID and sticky, so a stray one of these would show too.
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  // Nothing is left beside it.
  EXPECT_THAT(scratch_.Entries(), ::testing::ElementsAre("state"));
  EXPECT_EQ(terminal::HistoryFile::Open(path)->Lines(),
            (std::vector<std::string>{"print", "find"}));
}

TEST_F(HistoryFileTest, RefusesWhatIsNoTextFile) {
  const std::string folder = scratch_ / "folder";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  // The length is given because the text holds a NUL: five letters and two control bytes make 7,
  // and without it the string would end after "print".
  WriteFile(scratch_ / "binary", std::string("print\0\1", 7));
  // The byte F6 occurs nowhere in valid UTF-8, so this line cannot be decoded in the fixture's
  // locale.
  WriteFile(scratch_ / "latin1", "K\xf6ln\n");
  // Good text in itself, so that the last check below fails only because the file stands where a
  // folder is needed.
  WriteFile(scratch_ / "file", "print\n");
  EXPECT_FALSE(terminal::HistoryFile::Open(folder)) << "a folder";
  EXPECT_FALSE(terminal::HistoryFile::Open(scratch_ / "binary")) << "a NUL byte";
  EXPECT_FALSE(terminal::HistoryFile::Open(scratch_ / "latin1")) << "not the locale's encoding";
  EXPECT_FALSE(terminal::HistoryFile::Open(scratch_ / "file/history"))
      << "a file in place of a folder";
}

TEST_F(HistoryFileTest, KeepsTheNewestThousandLinesAndWhatAnotherRunAdded) {
  const std::string path = scratch_ / "history";
  std::string old_lines;
  for (int i = 0; i < 1000; ++i) old_lines += "old " + std::to_string(i) + "\n";
  WriteFile(path, old_lines);
  auto first = terminal::HistoryFile::Open(path);
  // Both are opened before either adds, so neither has seen the other's command in what it read.
  auto second = terminal::HistoryFile::Open(path);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->Lines().size(), 1000u);
  EXPECT_EQ(first->Add("first run"), terminal::HistoryWrite::kWritten);
  // The second run has to take in the file as it is now; writing back only the lines it read on
  // opening would lose "first run".
  EXPECT_EQ(second->Add("second run"), terminal::HistoryWrite::kWritten);
  const auto lines = terminal::HistoryFile::Open(path)->Lines();
  ASSERT_EQ(lines.size(), terminal::kHistoryFileLines);
  // 1000 old lines and two new ones make 1002, so the two oldest, "old 0" and "old 1", are
  // dropped.
  EXPECT_EQ(lines.front(), "old 2");
  EXPECT_THAT(std::vector(lines.end() - 2, lines.end()),
              ::testing::ElementsAre("first run", "second run"));
}

TEST_F(HistoryFileTest, AWriteThatFailsKeepsTheCommandForTheNextOne) {
  const std::string folder = scratch_ / "state";
  // The folder does not exist yet, and opening does not need it; it is made by the first write
  // that succeeds.
  auto history = terminal::HistoryFile::Open(folder + "/history");
  ASSERT_TRUE(history);
  // A file where the folder must go: no write, even for root.
  WriteFile(folder, "");
  EXPECT_EQ(history->Add("print"), terminal::HistoryWrite::kFailed);
  // With the file out of the way the next write can make the folder.
  ASSERT_EQ(unlink(folder.c_str()), 0);
  EXPECT_EQ(history->Add("find"), terminal::HistoryWrite::kWritten);
  // The command that failed is written first, so the order of typing is kept.
  EXPECT_EQ(ReadFile(folder + "/history"), "print\nfind\n");
}

TEST_F(HistoryFileTest, WhatIsNoRegularFileIsNeitherReadNorReplaced) {
  // A device, as /dev/null is, which only the superuser can make.
  if (geteuid() != 0) GTEST_SKIP() << "making a device needs root";
  const std::string path = scratch_ / "history";
  ASSERT_EQ(mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  EXPECT_FALSE(terminal::HistoryFile::Open(path)) << "no history lasts in a device";
  // A device in place of the file by the time of the write.
  ASSERT_EQ(unlink(path.c_str()), 0);
  // The path is free again, so this opens as an empty history and the device appears only between
  // the opening and the write.
  auto history = terminal::HistoryFile::Open(path);
  ASSERT_TRUE(history);
  ASSERT_EQ(mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  EXPECT_EQ(history->Add("print"), terminal::HistoryWrite::kFailed);
  struct stat status {};
  // lstat looks at the name itself. Renaming a new file over the path would have left a regular
  // file here.
  ASSERT_EQ(lstat(path.c_str(), &status), 0);
  EXPECT_TRUE(S_ISCHR(status.st_mode)) << "the device was replaced";
  // The failed write leaves no file of its own behind either.
  EXPECT_THAT(scratch_.Entries(), ::testing::ElementsAre("history"));
}

TEST_F(HistoryFileTest, ASymbolicLinkStaysOneAndItsFileTakesTheHistory) {
  const std::string kept = scratch_ / "kept";
  ASSERT_EQ(mkdir(kept.c_str(), 0700), 0);
  WriteFile(kept + "/history", "print\n");
  const std::string path = scratch_ / "history";
  // A relative target is resolved from the folder the link is in, here the scratch folder, not
  // from the working directory.
  ASSERT_EQ(symlink("kept/history", path.c_str()), 0);
  auto history = terminal::HistoryFile::Open(path);
  ASSERT_TRUE(history);
  EXPECT_EQ(history->Add("find"), terminal::HistoryWrite::kWritten);
  struct stat status {};
  // stat would follow the link and report the file behind it, so only lstat can tell that the link
  // is still one.
  ASSERT_EQ(lstat(path.c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  // The write has to go to where the link leads; replacing the name "history" would cut the link
  // and leave the kept file at "print".
  EXPECT_EQ(ReadFile(kept + "/history"), "print\nfind\n");
  EXPECT_THAT(scratch_.Entries(), ::testing::ElementsAre("history", "kept"));
}

// Root running with a user's HOME (sudo -E) must leave the home usable by
// its owner: everything made there is the owner's, and stays so.
TEST_F(HistoryFileTest, RootMakesItsFoldersAndFileForTheOwnerOfTheHome) {
  if (geteuid() != 0) GTEST_SKIP() << "giving files to another user needs root";
  // User and group differ, so that one given in place of the other is noticed.
  constexpr uid_t kUser = 65534;
  constexpr gid_t kGroup = 65533;
  const std::string home = scratch_ / "home";
  ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
  // Only the home is handed over here. Everything below it is made by the history, which has to
  // find the owner from the home.
  ASSERT_EQ(chown(home.c_str(), kUser, kGroup), 0);
  const std::string path = home + "/.local/state/tarvila/history";
  auto history = terminal::HistoryFile::Open(path);
  ASSERT_TRUE(history);
  EXPECT_EQ(history->Add("print"), terminal::HistoryWrite::kWritten);
  EXPECT_EQ(history->Add("find"),
            terminal::HistoryWrite::kWritten);  // over a file that is there now
  EXPECT_EQ(ReadFile(path), "print\nfind\n");
  struct Made {
    std::string path;
    mode_t mode;
  };
  // Every level made on the way is checked, as one folder left to root would keep the user out of
  // what is below it.
  for (const Made& made : {Made{home + "/.local", 0700}, Made{home + "/.local/state", 0700},
                           Made{home + "/.local/state/tarvila", 0700}, Made{path, 0600}}) {
    struct stat status {};
    ASSERT_EQ(lstat(made.path.c_str(), &status), 0) << made.path;
    EXPECT_EQ(status.st_uid, kUser) << made.path;
    EXPECT_EQ(status.st_gid, kGroup) << made.path;
    EXPECT_EQ(status.st_mode & 07777, made.mode) << made.path;
  }
}

TEST_F(HistoryFileTest, ALockHeldByAnotherProgramEndsTheWaitAndTheCommandWaitsForTheNextWrite) {
  const std::string path = scratch_ / "history";
  WriteFile(path, "help\n");
  auto history = terminal::HistoryFile::Open(path);
  ASSERT_TRUE(history);
  // Another open of the file is another holder to flock, as another program is.
  const int holder = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  // Without a second argument nothing can interrupt the wait, so only its own limit ends it.
  EXPECT_EQ(history->Add("print"), terminal::HistoryWrite::kBusy) << "the wait ends by its limit";
  // The function passed is asked whether to give up waiting; here it says so at once.
  EXPECT_EQ(history->Add("find", [] { return true; }), terminal::HistoryWrite::kBusy)
      << "the wait ends when interrupted";
  EXPECT_EQ(ReadFile(path), "help\n");
  // This was the only descriptor of that open file, so closing it releases the lock.
  close(holder);
  EXPECT_EQ(history->Add("sort"), terminal::HistoryWrite::kWritten);
  // Both commands held back go in ahead of the new one, after the line that was there before.
  EXPECT_EQ(ReadFile(path), "help\nprint\nfind\nsort\n");
}

// The superuser working with a user's HOME (sudo -E) works there with the
// user's rights: a link the user planted leads nowhere the user could not
// write, whichever groups the superuser's process has.
TEST_F(HistoryFileTest, RootFollowsNoLinkThatTheOwnerOfTheHomePlanted) {
  if (geteuid() != 0) GTEST_SKIP() << "working with another user's rights needs root";
  constexpr uid_t kUser = 65534;
  constexpr gid_t kGroup = 65533;
  // The superuser's own files, which its group may write too.
  const std::string secret = scratch_ / "secret";
  WriteFile(secret, "root line\n\nroot line 2\n");
  ASSERT_EQ(chown(secret.c_str(), 0, 0), 0);
  // Group 0 may write the file, so a process that changed its user but kept that group could still
  // get in.
  ASSERT_EQ(chmod(secret.c_str(), 0660), 0);
  const std::string system = scratch_ / "system";
  ASSERT_EQ(mkdir(system.c_str(), 0775), 0);
  ASSERT_EQ(chown(system.c_str(), 0, 0), 0);
  // Asked with a size of 0, getgroups only counts the groups; the next call fills the list.
  std::vector<gid_t> own_groups(static_cast<std::size_t>(getgroups(0, nullptr)));
  ASSERT_EQ(getgroups(static_cast<int>(own_groups.size()), own_groups.data()),
            static_cast<int>(own_groups.size()));
  const gid_t superusers = 0;
  // Makes sure the process does have the superuser's group, whatever groups the tests were started
  // with.
  ASSERT_EQ(setgroups(1, &superusers), 0);

  struct Case {
    const char* what;
    std::string link;    // in the home
    std::string target;  // where it leads
  };
  const Case cases[] = {
      {"the file a link to the superuser's file", ".local/state/tarvila/history", secret},
      {"the folder a link to the superuser's folder", ".local/state/tarvila", system},
  };
  for (const Case& c : cases) {
    const std::string home = scratch_ / "home";
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    ASSERT_EQ(chown(home.c_str(), kUser, kGroup), 0);
    const std::string path = home + "/.local/state/tarvila/history";
    // Made by the user before the link, as a session would have made it.
    auto history = terminal::HistoryFile::Open(path);
    ASSERT_TRUE(history) << c.what;
    EXPECT_EQ(history->Add("print"), terminal::HistoryWrite::kWritten) << c.what;
    const std::string link = home + "/" + c.link;
    // Removes a file or a whole folder, as the link takes the place of the history in one case and
    // of its folder in the other.
    std::filesystem::remove_all(link);
    ASSERT_EQ(symlink(c.target.c_str(), link.c_str()), 0);
    // lchown gives away the link itself; chown would follow it and hand the superuser's file to
    // the user.
    ASSERT_EQ(lchown(link.c_str(), kUser, kGroup), 0);

    EXPECT_EQ(history->Add("find"), terminal::HistoryWrite::kFailed) << c.what;
    // Opening must fail only where the link leads to the secret file. The other link leads to an
    // empty folder, and there the result is left open.
    EXPECT_FALSE(terminal::HistoryFile::Open(path) && c.target == secret) << c.what << ": read";
    EXPECT_EQ(ReadFile(secret), "root line\n\nroot line 2\n") << c.what;
    EXPECT_TRUE(std::filesystem::is_empty(system)) << c.what;
    // The next case makes its home anew. remove_all does not follow links, so what they lead to
    // stays.
    std::filesystem::remove_all(home);
  }
  // The groups belong to the whole process and would otherwise carry over into later tests.
  ASSERT_EQ(setgroups(own_groups.size(), own_groups.data()), 0);
}

}  // namespace
}  // namespace tarvila::test
