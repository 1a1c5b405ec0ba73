// Which way a save takes, and what the file keeps: owner, group, permissions,
// links and a mount on it, for other users in shared, foreign and sticky
// folders.
#include "storage/file_replacement.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "city_fixtures.h"
#include "console/errors.h"
#include "faulty_file_system.h"
#include "journal_image.h"
#include "scratch_directory.h"
#include "storage/database_file.h"
#include "test_console.h"
#include "test_files.h"

namespace tarvila::test {
namespace {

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
  const files::Opened<files::SavePlace> place = TestFileSystem().FindSavePlace(TypedPath(path));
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

// Extended attributes by name, the access control list among them.
std::map<std::string, std::string> AttributesOf(const std::string& path) {
  std::map<std::string, std::string> attributes;
  std::string names(listxattr(path.c_str(), nullptr, 0), '\0');
  names.resize(static_cast<std::size_t>(listxattr(path.c_str(), names.data(), names.size())));
  for (std::size_t start = 0; start < names.size(); start = names.find('\0', start) + 1) {
    const std::string name = names.c_str() + start;
    std::string value(static_cast<std::size_t>(getxattr(path.c_str(), name.c_str(), nullptr, 0)),
                      '\0');
    getxattr(path.c_str(), name.c_str(), value.data(), value.size());
    attributes[name] = value;
  }
  return attributes;
}

bool Succeeds(const std::string& command) {
  return std::system((command + " 2>/dev/null").c_str()) == 0;
}

// A save by rename gives the new file what the old one had: no more, no less.
TEST(FileReplacement, AFileKeepsItsControlListAndAttributes) {
  const ScratchDirectory scratch;
  const std::string path = scratch / "City.dat";
  WriteFile(path, kOld);
  chmod(path.c_str(), 0640);
  if (!Succeeds("setfacl -m u:nobody:rw " + path) ||
      !Succeeds("setfattr -n user.note -v kept " + path)) {
    GTEST_SKIP() << "setfacl and setfattr (acl, attr) or a file system with ACLs are missing";
  }
  const auto before = AttributesOf(path);
  ASSERT_EQ(before.count("system.posix_acl_access"), 1u);
  // The group bits show the list's mask: without the list they would let
  // the whole group write.
  const mode_t mode = IdentityOf(path).mode;
  Save(path);
  EXPECT_EQ(ReadFile(path), NewImage());
  EXPECT_EQ(AttributesOf(path), before);
  EXPECT_EQ(IdentityOf(path).mode, mode);
}

// A folder's default control list would let its group read a private file
// that was made before the list.
TEST(FileReplacement, APrivateFileInheritsNothingFromItsFolder) {
  const ScratchDirectory scratch;
  const std::string path = scratch / "City.dat";
  WriteFile(path, kOld);
  chmod(path.c_str(), 0600);
  if (!Succeeds("setfacl -d -m g:nogroup:r " + scratch.path())) {
    GTEST_SKIP() << "setfacl (acl) or a file system with ACLs is missing";
  }
  Save(path);
  EXPECT_EQ(ReadFile(path), NewImage());
  EXPECT_EQ(AttributesOf(path).count("system.posix_acl_access"), 0u);
  EXPECT_EQ(IdentityOf(path).mode, 0600u);
}

// Where a temporary file or its rename is refused for a reason of the place,
// the content is written in place instead; a failure of the device is none.
TEST(FileReplacement, ARefusedRenameFallsBackToWritingInPlace) {
  struct Case {
    const char* what;
    int error;
    bool saved;
  };
  const std::vector<Case> cases = {
      {"a mount on the file", EBUSY, true},
      {"another file system", EXDEV, true},
      {"the folder's rules", EPERM, true},
      {"no right to the folder", EACCES, true},
      {"an owner a container cannot name", EINVAL, true},
      {"a name too long for the temporary file", ENAMETOOLONG, true},
      {"a failing device", EIO, false},
  };
  for (const Case& c : cases) {
    for (const FileOperation kind : {FileOperation::kOpen, FileOperation::kRename}) {
      SCOPED_TRACE(std::string(c.what) + (kind == FileOperation::kOpen ? ", made" : ", renamed"));
      const ScratchDirectory scratch;
      WriteFile(scratch / "City.dat", kOld);
      const ino_t inode = IdentityOf(scratch / "City.dat").inode;
      FaultyFileSystem files(TestFileSystem(), scratch.path());
      files.FailAt(kind, 1, c.error);
      const auto save = [&] { SaveCities(files, u"City.dat", ListOf({City("new", 1)})); };
      if (c.saved) {
        EXPECT_NO_THROW(save());
        EXPECT_EQ(ReadFile(scratch / "City.dat"), NewImage());
        EXPECT_EQ(IdentityOf(scratch / "City.dat").inode, inode);
      } else {
        EXPECT_THROW(save(), EInOutError);
        EXPECT_EQ(ReadFile(scratch / "City.dat"), kOld);
      }
      EXPECT_EQ(scratch.Entries(), std::vector<std::string>{"City.dat"});
    }
  }
}

// A link to a name so long that the temporary file's name would pass the
// system's limit.
TEST(FileReplacement, ALinkToALongNameIsWrittenInPlace) {
  const ScratchDirectory scratch;
  const std::string long_name(250, 'n');
  WriteFile(scratch / long_name, kOld);
  std::filesystem::create_symlink(long_name, scratch / "City.dat");
  EXPECT_NO_THROW(Save(scratch / "City.dat"));
  EXPECT_TRUE(std::filesystem::is_symlink(scratch / "City.dat"));
  EXPECT_EQ(ReadFile(scratch / long_name), NewImage());
  EXPECT_EQ(scratch.Entries().size(), 2u);
}

// Runs `look` once, in the middle of a save in place through `files`, as soon
// as the journal at `journal` exists.
void LookAtTheJournal(FaultyFileSystem& files, const std::string& journal,
                      const std::function<void()>& look) {
  auto seen = std::make_shared<bool>(false);
  // More moments than a save of a few cities has operations.
  for (int operation = 1; operation <= 64; ++operation) {
    files.RunBefore(operation, [=] {
      struct stat status {};
      if (*seen || lstat(journal.c_str(), &status) != 0) return;
      *seen = true;
      look();
    });
  }
}

// While a save in place runs, its journal holds the old content: it gets the
// file's owner and group where the saver may give them, else the group
// alone, and the file's permissions, but no group's permissions for a group
// other than the file's.
TEST(FileReplacement, AJournalIsNoMoreOpenThanItsFile) {
  if (geteuid() != 0) GTEST_SKIP() << kNeedsRoot;
  struct Case {
    const char* what;
    gid_t file_group;
    mode_t file_mode;
    mode_t folder_mode;
    User saver;
    uid_t journal_owner;
    gid_t journal_group;
    mode_t journal_mode;
  };
  const User member = {kOther, kOther, {kShared}};
  const User stranger = {kOther, kOther, {}};
  const std::vector<Case> cases = {
      {"the superuser, for a file of another user", kShared, 0640, 0755, kRoot, kOwner, kShared,
       0640},
      {"another member of the file's group", kShared, 0660, 0775, member, kOther, kShared, 0660},
      {"another user, where anyone may write the file", kOwner, 0666, 01777, stranger, kOther,
       kOther, 0606},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScratchDirectory scratch;
    chmod(scratch.path().c_str(), 0755);
    const std::string folder = scratch / "data";
    std::filesystem::create_directory(folder);
    Own(folder, 0, kShared, c.folder_mode);
    WriteFile(folder + "/City.dat", kOld);
    Own(folder + "/City.dat", kOwner, c.file_group, c.file_mode);
    std::filesystem::create_hard_link(folder + "/City.dat", folder + "/Link.dat");
    const bool looked = RunsAs(c.saver, [&] {
      FaultyFileSystem files(TestFileSystem(), folder);
      bool matched = false;
      LookAtTheJournal(files, folder + "/City.dat-journal", [&] {
        const Identity journal = IdentityOf(folder + "/City.dat-journal");
        matched = journal.owner == c.journal_owner && journal.group == c.journal_group &&
                  journal.mode == c.journal_mode;
        if (!matched) std::cerr << "the journal is " << journal << "\n";
      });
      SaveCities(files, u"City.dat", ListOf({City("new", 1)}));
      if (!matched) throw std::runtime_error("no such journal");
    });
    EXPECT_TRUE(looked);
    EXPECT_EQ(ReadFile(folder + "/City.dat"), NewImage());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2);
  }
}

// And the file's control list, which its group bits would otherwise not show.
TEST(FileReplacement, AJournalTakesTheControlListOfItsFile) {
  const ScratchDirectory scratch;
  const std::string path = scratch / "City.dat";
  WriteFile(path, kOld);
  chmod(path.c_str(), 0640);
  if (!Succeeds("setfacl -m u:nobody:rw " + path)) {
    GTEST_SKIP() << "setfacl (acl) or a file system with ACLs is missing";
  }
  std::filesystem::create_hard_link(path, scratch / "Link.dat");
  const auto attributes = AttributesOf(path);
  FaultyFileSystem files(TestFileSystem(), scratch.path());
  std::optional<std::map<std::string, std::string>> journal;
  LookAtTheJournal(files, path + "-journal", [&] { journal = AttributesOf(path + "-journal"); });
  SaveCities(files, u"City.dat", ListOf({City("new", 1)}));
  EXPECT_EQ(journal, attributes);
}

// A journal beside the file that none of those who may write the file could
// have made is not taken for one: a link, a file of two names, a pipe, one
// of a user whom the file does not let write it. The load fails, and leaves
// the file and what lies beside it as they were. One of whoever may write
// the file is put back.
TEST(FileReplacement, OnlyAJournalItsFilesWritersCouldHaveMadeIsUsed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give journals other owners";
  const std::string old_image = DatabaseImage(ListOf({City("old", 1), City("older", 2)}));
  const std::string torn = NewImage() + old_image.substr(72);
  const std::string image = JournalImage(old_image, 0);
  const auto owned = [&](uid_t owner, gid_t group) {
    return [=](const std::string& journal) {
      WriteFile(journal, image);
      Own(journal, owner, group, 0644);
    };
  };
  struct Case {
    const char* what;
    std::function<void(const std::string& journal)> plant;
    bool used;
  };
  const std::vector<Case> cases = {
      {"a link to a journal",
       [&](const std::string& journal) {
         WriteFile(journal + ".elsewhere", image);
         std::filesystem::create_symlink(journal + ".elsewhere", journal);
       },
       false},
      {"a journal of two names",
       [&](const std::string& journal) {
         WriteFile(journal + ".elsewhere", image);
         std::filesystem::create_hard_link(journal + ".elsewhere", journal);
       },
       false},
      {"a named pipe", [](const std::string& journal) { mkfifo(journal.c_str(), 0644); }, false},
      {"another user's, of no group that may write the file", owned(kOther, kOther), false},
      {"another member's of the group that may write the file", owned(kOther, kShared), true},
      {"the owner's of the file", owned(kOwner, kOwner), true},
      {"the superuser's", owned(0, 0), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScratchDirectory scratch;
    const std::string path = scratch / "City.dat";
    WriteFile(path, torn);
    Own(path, kOwner, kShared, 0664);
    c.plant(path + "-journal");
    const std::vector<std::string> planted = scratch.Entries();
    if (c.used) {
      EXPECT_EQ(LoadCities(TestFileSystem(), TypedPath(path)).All().size(), 2u);
      EXPECT_EQ(ReadFile(path), old_image);
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path + "-journal")));
      continue;
    }
    try {
      LoadCities(TestFileSystem(), TypedPath(path));
      ADD_FAILURE() << "loaded";
    } catch (const EInOutError& failure) {
      EXPECT_EQ(failure.Reason(),
                u"прерванное сохранение не отменено: журнал сохранения рядом с файлом — ссылка "
                u"или файл другого пользователя; не использован");
    }
    EXPECT_EQ(ReadFile(path), torn);
    EXPECT_EQ(scratch.Entries(), planted);
  }
}

// Root of a user namespace (a rootless container) cannot give a new file an
// owner the namespace does not map: it writes such a file in place.
TEST(FileReplacement, ARootlessContainerSavesAFileOfAnUnmappedOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the file an unmapped owner";
  const ScratchDirectory scratch;
  chmod(scratch.path().c_str(), 0777);
  const std::string path = scratch / "City.dat";
  WriteFile(path, kOld);
  Own(path, kOwner, kOwner, 0666);
  const Identity before = IdentityOf(path);
  const pid_t child = fork();
  if (child == 0) {
    const auto put = [](const char* file, const std::string& text) {
      const int fd = open(file, O_WRONLY);
      return fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    };
    // The namespace maps its root to this root alone.
    if (unshare(CLONE_NEWUSER) != 0) _exit(3);
    if (!put("/proc/self/setgroups", "deny") || !put("/proc/self/uid_map", "0 0 1") ||
        !put("/proc/self/gid_map", "0 0 1")) {
      _exit(3);
    }
    try {
      Save(path);
    } catch (const std::exception&) {
      _exit(1);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "no user namespaces here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFile(path), NewImage());
  EXPECT_EQ(IdentityOf(path), before);
}

// Two saves at once of different lists, and a load among them: the file and
// the loaded list are always one list whole, on either path.
TEST(FileReplacement, SavesAtOnceLeaveOneWholeList) {
  const Cities first = ListOf(std::vector<TCity>(3000, City("a", 1)));
  const Cities second = ListOf(std::vector<TCity>(2000, City("b", 2)));
  const auto image = [](const Cities& cities) {
    std::string bytes;
    for (const TCity& city : cities.All()) {
      const CityRecord record = EncodeCity(city);
      bytes.append(record.begin(), record.end());
    }
    return bytes;
  };
  const auto all_named = [](const Cities& cities, std::size_t count, char name) {
    return cities.All().size() == count &&
           std::all_of(cities.All().begin(), cities.All().end(), [&](const TCity& city) {
             return city.Name.length == 1 && city.Name.chars[0] == name;
           });
  };
  const auto whole = [&](const Cities& cities) {
    return all_named(cities, 3000, 'a') || all_named(cities, 2000, 'b');
  };
  for (const bool linked : {true, false}) {
    SCOPED_TRACE(linked ? "in place" : "by rename");
    const ScratchDirectory scratch;
    const std::string path = scratch / "City.dat";
    WriteFile(path, image(first));
    if (linked) std::filesystem::create_hard_link(path, scratch / "Link.dat");
    std::atomic<int> failures = 0, torn_loads = 0;
    int mixtures = 0;
    // Each thread has a file system of its own, as each program has: one
    // file system's name converter serves one thread at a time.
    const auto save = [&](const Cities& cities) {
      try {
        SaveCities(files::SystemFileSystem("UTF-8"), TypedPath(path), cities);
      } catch (const std::exception&) {
        ++failures;
      }
    };
    for (int pair = 0; pair < 50; ++pair) {
      std::thread a(save, std::cref(first));
      std::thread b(save, std::cref(second));
      std::thread reader([&] {
        try {
          const files::SystemFileSystem files("UTF-8");
          if (!whole(LoadCities(files, TypedPath(path)))) ++torn_loads;
        } catch (const std::exception&) {
          ++torn_loads;
        }
      });
      a.join();
      b.join();
      reader.join();
      const std::optional<std::string> bytes = ReadFile(path);
      if (bytes != image(first) && bytes != image(second)) ++mixtures;
    }
    EXPECT_EQ(mixtures, 0);
    EXPECT_EQ(torn_loads, 0);
    EXPECT_EQ(failures, 0);
  }
}

// How many open files of this process are the file `fd` is open on.
int OpenCount(int fd) {
  struct stat file {};
  if (fstat(fd, &file) != 0) return 0;
  int count = 0;
  DIR* folder = opendir("/proc/self/fd");
  if (folder == nullptr) return 0;
  while (const dirent* entry = readdir(folder)) {
    struct stat status {};
    const std::string name = std::string("/proc/self/fd/") + entry->d_name;
    if (stat(name.c_str(), &status) == 0 && status.st_dev == file.st_dev &&
        status.st_ino == file.st_ino) {
      ++count;
    }
  }
  closedir(folder);
  return count;
}

// Another program's saves of the file, one after another, each of a content
// of its own. Each new file is locked before it is renamed into the place,
// and the file it replaced is let go only once a save has opened it and waits
// for its lock: that save, when it has the lock, holds a file that no name
// leads to any more.
class Replacements {
 public:
  // `rounds`: how many saves; negative: as many as it takes.
  Replacements(std::string path, int rounds) : path_(std::move(path)), rounds_(rounds) {
    held_ = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(held_, 0);
    EXPECT_EQ(flock(held_, LOCK_SH), 0);
    thread_ = std::thread([this] { Run(); });
  }
  ~Replacements() { Finish(); }
  Replacements(const Replacements&) = delete;
  Replacements& operator=(const Replacements&) = delete;

  // Stops, once the save in progress is done with the file.
  void Finish() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // The content of the last of them.
  std::string Last() const { return Content(done_); }
  int done() const { return done_; }

 private:
  static std::string Content(int round) {
    return std::string(72, static_cast<char>('A' + round % 26));
  }

  void Run() {
    while (!stop_ && (rounds_ < 0 || done_ < rounds_)) {
      if (OpenCount(held_) < 2) {
        std::this_thread::yield();
        continue;
      }
      const std::string temporary = path_ + ".other";
      WriteFile(temporary, Content(done_ + 1));
      const int next = open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
      flock(next, LOCK_SH);
      rename(temporary.c_str(), path_.c_str());
      close(held_);
      held_ = next;
      ++done_;
    }
    close(held_);
  }

  std::string path_;
  int rounds_;
  int held_ = -1;
  std::atomic<int> done_ = 0;
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

// A save whose file others keep replacing under it fails rather than write
// where no name leads; one replaced a few times goes on and saves.
TEST(FileReplacement, ASaveReachesTheNameOrFails) {
  struct Case {
    const char* what;
    int rounds;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"replaced every time", -1, "Ошибка записи в файл!\r\n"},
      {"replaced three times", 3, "База данных сохранена в файл City.dat\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScratchDirectory scratch;
    const std::string path = scratch / "City.dat";
    WriteFile(path, kOld);
    TestConsole console({});
    Replacements others(path, c.rounds);
    SaveFile(console.dialogue, TestFileSystem(), ListOf({City("new", 1)}), TypedPath(path));
    others.Finish();
    EXPECT_EQ(console.Written(), c.line);
    if (c.rounds < 0) {
      EXPECT_EQ(ReadFile(path), others.Last());
    } else {
      EXPECT_EQ(others.done(), c.rounds);
      EXPECT_EQ(ReadFile(path), NewImage());
    }
    EXPECT_FALSE(std::filesystem::exists(path + ".other"));
  }
}

}  // namespace
}  // namespace tarvila::test
