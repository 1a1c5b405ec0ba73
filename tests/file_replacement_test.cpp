// Which way a save takes, and what the file keeps: owner, group, permissions,
// links and a mount on it, for other users in shared, foreign and sticky
// folders.
#include "storage/file_replacement.h"

#include <errno.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "city_fixtures.h"
#include "console/errors.h"
#include "scratch_directory.h"
#include "storage/database_file.h"
#include "test_files.h"

namespace tarvila {
namespace {

using testing::City;
using testing::ListOf;
using testing::ReadFile;
using testing::ScratchDirectory;
using testing::TestFileSystem;
using testing::TypedPath;
using testing::WriteFile;

constexpr const char* kNeedsRoot = "needs root to act as other users";

// Users and a group by number only: no names are needed to own files.
constexpr uid_t kOwner = 1001;
constexpr uid_t kOther = 1002;
constexpr gid_t kShared = 2000;

struct User {
  uid_t uid;
  gid_t gid;
  std::vector<gid_t> groups;
};

const User kRoot = {0, 0, {}};

// Runs `work` in a child process as `user`; true when it raised nothing.
bool RunsAs(const User& user, const std::function<void()>& work) {
  const pid_t child = fork();
  if (child == 0) {
    if (user.uid != 0 && (setgroups(user.groups.size(), user.groups.data()) != 0 ||
                          setresgid(user.gid, user.gid, user.gid) != 0 ||
                          setresuid(user.uid, user.uid, user.uid) != 0)) {
      _exit(2);
    }
    try {
      work();
    } catch (const std::exception&) {
      _exit(1);
    }
    _exit(0);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Identity {
  uid_t owner;
  gid_t group;
  mode_t mode;
  nlink_t links;
  ino_t inode;
  bool operator==(const Identity&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Identity& id) {
  return out << id.owner << ":" << id.group << " " << std::oct << id.mode << std::dec << " "
             << id.links << " links, inode " << id.inode;
}

Identity IdentityOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return {status.st_uid, status.st_gid, status.st_mode & 07777, status.st_nlink, status.st_ino};
}

void Own(const std::string& path, uid_t owner, gid_t group, mode_t mode) {
  ASSERT_EQ(chown(path.c_str(), owner, group), 0) << path;
  ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

const std::string kOld = std::string(72, 'o');

std::string NewImage() {
  const CityRecord record = EncodeCity(City("new", 1));
  return std::string(record.begin(), record.end());
}

// Raises when a save would not take the rename: the way is chosen before
// anything is written, though a refused temporary file or rename would lead
// to the same result later.
void ExpectByRename(const std::string& path) {
  const platform::Opened<platform::SavePlace> place =
      TestFileSystem().FindSavePlace(TypedPath(path));
  if (!place.handle || !place.handle->ByRename()) throw std::runtime_error("not by rename");
}

void Save(const std::string& path) {
  SaveCities(TestFileSystem(), TypedPath(path), ListOf({City("new", 1)}));
}

// Each case: a folder "data" with City.dat in it, saved by `saver`. A save by
// rename makes a new file (another inode); one in place keeps the old file.
struct IdentityCase {
  const char* what;
  mode_t folder_mode;
  uid_t folder_owner;
  uid_t file_owner;
  gid_t file_group;
  mode_t file_mode;
  User saver;
  bool by_rename;
};

TEST(FileReplacement, AFileKeepsItsOwnerGroupAndModeWhoeverSavesIt) {
  if (geteuid() != 0) GTEST_SKIP() << kNeedsRoot;
  const User other = {kOther, kOther, {kShared}};
  const User owner = {kOwner, kOwner, {kShared}};
  const std::vector<IdentityCase> cases = {
      {"another member of the file's group, in a group-shared folder", 0775, 0, kOwner, kShared,
       0664, other, false},
      {"the owner, in a group-shared folder, a member of the file's group", 0775, 0, kOwner,
       kShared, 0664, owner, true},
      {"another user, in a folder only its owner may change", 0755, kOwner, kOwner, kOwner, 0666,
       other, false},
      {"another user, in a sticky folder", 01777, 0, kOwner, kOwner, 0666, other, false},
      {"the owner, in a sticky folder", 01777, 0, kOwner, kOwner, 0640, owner, true},
      {"the superuser, for a file of another user", 0755, kOwner, kOwner, kShared, 0640, kRoot,
       true},
      {"the owner, keeping a setgid bit", 0777, 0, kOwner, kShared, 02664, owner, true},
  };
  for (const IdentityCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ScratchDirectory scratch;
    chmod(scratch.path().c_str(), 0755);
    const std::string folder = scratch / "data";
    const std::string path = folder + "/City.dat";
    std::filesystem::create_directory(folder);
    WriteFile(path, kOld);
    Own(path, c.file_owner, c.file_group, c.file_mode);
    Own(folder, c.folder_owner, kShared, c.folder_mode);
    const Identity before = IdentityOf(path);

    EXPECT_EQ(RunsAs(c.saver, [&] { ExpectByRename(path); }), c.by_rename);
    EXPECT_TRUE(RunsAs(c.saver, [&] { Save(path); }));
    EXPECT_EQ(ReadFile(path), NewImage());
    Identity after = IdentityOf(path);
    EXPECT_EQ(after.inode != before.inode, c.by_rename);
    after.inode = before.inode;
    EXPECT_EQ(after, before);
    EXPECT_EQ(std::filesystem::directory_iterator(folder)->path().filename(), "City.dat");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    // The owner may still load what another user saved.
    EXPECT_TRUE(RunsAs({kOwner, kOwner, {kShared}},
                       [&] { LoadCities(TestFileSystem(), TypedPath(path)); }));
  }
}

TEST(FileReplacement, ALinkedFileIsWrittenInPlaceAndStaysLinked) {
  const ScratchDirectory scratch;
  WriteFile(scratch / "City.dat", kOld + kOld);
  std::filesystem::create_hard_link(scratch / "City.dat", scratch / "Copy.dat");
  const Identity before = IdentityOf(scratch / "City.dat");
  EXPECT_THROW(ExpectByRename(scratch / "City.dat"), std::runtime_error);
  Save(scratch / "City.dat");
  EXPECT_EQ(ReadFile(scratch / "Copy.dat"), NewImage());
  EXPECT_EQ(IdentityOf(scratch / "City.dat"), before);
  EXPECT_EQ(scratch.Entries(), (std::vector<std::string>{"City.dat", "Copy.dat"}));
}

// Without write access to the folder the owner writes the file in place.
TEST(FileReplacement, AFolderTheUserMayNotChangeIsWrittenInPlace) {
  if (geteuid() == 0) {
    // The superuser may change any folder: test it as a user.
    const ScratchDirectory scratch;
    chmod(scratch.path().c_str(), 0555);
    WriteFile(scratch / "City.dat", kOld);
    Own(scratch / "City.dat", kOwner, kOwner, 0644);
    EXPECT_FALSE(RunsAs({kOwner, kOwner, {}}, [&] { ExpectByRename(scratch / "City.dat"); }));
    EXPECT_TRUE(RunsAs({kOwner, kOwner, {}}, [&] { Save(scratch / "City.dat"); }));
    EXPECT_EQ(ReadFile(scratch / "City.dat"), NewImage());
    EXPECT_EQ(scratch.Entries(), std::vector<std::string>{"City.dat"});
    return;
  }
  const ScratchDirectory scratch;
  WriteFile(scratch / "City.dat", kOld);
  chmod(scratch.path().c_str(), 0555);
  EXPECT_THROW(ExpectByRename(scratch / "City.dat"), std::runtime_error);
  Save(scratch / "City.dat");
  chmod(scratch.path().c_str(), 0755);
  EXPECT_EQ(ReadFile(scratch / "City.dat"), NewImage());
}

// A mount of one file cannot be renamed over; the save writes it in place.
TEST(FileReplacement, ABindMountedFileIsWrittenInPlace) {
  const ScratchDirectory scratch;
  WriteFile(scratch / "outside.dat", kOld);
  WriteFile(scratch / "City.dat", "");
  if (mount((scratch / "outside.dat").c_str(), (scratch / "City.dat").c_str(), nullptr, MS_BIND,
            nullptr) != 0) {
    GTEST_SKIP() << "cannot bind-mount a file here: " << std::strerror(errno);
  }
  EXPECT_THROW(ExpectByRename(scratch / "City.dat"), std::runtime_error);
  EXPECT_NO_THROW(Save(scratch / "City.dat"));
  EXPECT_EQ(ReadFile(scratch / "City.dat"), NewImage());
  EXPECT_EQ(scratch.Entries(), (std::vector<std::string>{"City.dat", "outside.dat"}));
  EXPECT_EQ(umount((scratch / "City.dat").c_str()), 0);
  EXPECT_EQ(ReadFile(scratch / "outside.dat"), NewImage());
}

// A small file system of its own, mounted for the test: "full" is real there.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& folder) : folder_(folder) {
    std::filesystem::create_directory(folder_);
    mounted_ = mount("tarvila-test", folder_.c_str(), "tmpfs", 0, "size=64k") == 0;
    error_ = errno;
  }
  ~SmallDisk() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  int error() const { return error_; }

 private:
  std::string folder_;
  bool mounted_ = false;
  int error_ = 0;
};

// The room is taken before the first byte: a disk too small for the new
// content leaves the old one whole on either path.
TEST(FileReplacement, AFullDiskLeavesTheOldContentWhole) {
  const ScratchDirectory scratch;
  const SmallDisk disk(scratch / "disk");
  if (!disk.mounted()) {
    GTEST_SKIP() << "cannot mount a small tmpfs: " << std::strerror(disk.error());
  }
  const std::string old_image(40 * 1024, 'o');
  std::vector<TCity> many(1000, City("new"));  // 72,000 bytes: more than the disk holds
  for (const bool linked : {true, false}) {
    SCOPED_TRACE(linked ? "in place" : "by rename");
    const std::string path = scratch / "disk/City.dat";
    WriteFile(path, old_image);
    if (linked) std::filesystem::create_hard_link(path, scratch / "disk/Link.dat");
    EXPECT_THROW(SaveCities(TestFileSystem(), TypedPath(path), ListOf(many)), EInOutError);
    EXPECT_TRUE(ReadFile(path) == old_image);
    std::filesystem::remove(scratch / "disk/Link.dat");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch / "disk"), {}), 1);
  }
}

}  // namespace
}  // namespace tarvila
