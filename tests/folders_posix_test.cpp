// A path's folder, as the saves and the history name it to sync it.
#include "files/folders_posix.h"

#include <errno.h>
#include <gtest/gtest.h>

#include "scratch_directory.h"

namespace tarvila::test {
namespace {

TEST(FolderOf, IsThePathUpToItsLastSlash) {
  const struct {
    const char* path;
    const char* folder;
  } cases[] = {
      {"City.dat", "."},
      {"/City.dat", "/"},
      {"data/City.dat", "data"},
      {"/home/user/.local/state/tarvila/history", "/home/user/.local/state/tarvila"},
      {"./City.dat", "."},
      {"../City.dat", ".."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(files::FolderOf(c.path), c.folder) << c.path;
  }
}

TEST(SyncFolderOf, SyncsAFolderThatIsThereAndSaysWhyItCannot) {
  const ScratchDirectory scratch;
  // City.dat is never made here; the folder is what gets synced, so the file named in it need not
  // exist.
  EXPECT_EQ(files::SyncFolderOf(scratch / "City.dat"), 0);
  // The result is an errno value, with 0 for success, so a caller can say what went wrong.
  EXPECT_EQ(files::SyncFolderOf(scratch / "missing/City.dat"), ENOENT);
  WriteFile(scratch / "file", "");
  // A name that is there but belongs to a regular file gives ENOTDIR, apart from the ENOENT of a
  // missing one.
  EXPECT_EQ(files::SyncFolderOf(scratch / "file/City.dat"), ENOTDIR);
}

}  // namespace
}  // namespace tarvila::test
