#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <vector>

#include "files/extended_attributes_posix.h"
#include "files/file_system_identity_posix.h"
#include "files/files.h"
#include "files/folders_posix.h"
#include "files/removal_on_signal_posix.h"
#include "files/save_place_posix.h"
#include "platform/descriptors_posix.h"
#include "platform/encoding.h"
#include "platform/interruptible_waits_posix.h"
#include "platform/unique_fd_posix.h"

namespace tarvila::files {

const int kUntrustedJournal = EPERM;
const int kLockWaitGivenUp = platform::kWaitGivenUp;

namespace {

// The nearest thing to a read-only mark here: no one may write the file. Even
// the superuser, whom the permission bits do not stop, must not write it.
constexpr mode_t kAnyoneMayWrite = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t kPermissionBits = 07777;
constexpr mode_t kNewFileMode = 0666;  // less the user's umask
// A journal is never run, nor needs the special bits.
constexpr mode_t kJournalPermissionBits = 0666;

int Failure() {
  return errno;
}

class DescriptorFile final : public File {
 public:
  explicit DescriptorFile(platform::UniqueFd fd)
      : fd_(std::move(fd)), terminal_(isatty(fd_.get()) == 1) {}

  ReadResult Read(char* buffer, std::size_t capacity) override {
    return platform::ReadSome(fd_.get(), buffer, capacity);
  }
  // A pipe or a device is written without blocking, so that a reader who
  // has stopped keeps the write waiting only until the interrupt key.
  int Write(const char* bytes, std::size_t size) override {
    platform::OthersWait wait = platform::OthersWait::ForReader();
    return platform::WriteAll(fd_.get(), bytes, size,
                              [&] { return wait.UntilReady(fd_.get(), POLLOUT); });
  }
  bool IsTerminal() const override { return terminal_; }

  int Size(std::uint64_t& size) const override {
    struct stat status;
    if (::fstat(fd_.get(), &status) != 0) return Failure();
    size = S_ISREG(status.st_mode) ? static_cast<std::uint64_t>(status.st_size) : 0;
    return 0;
  }
  int Reserve(std::uint64_t size) override;
  int Truncate(std::uint64_t size) override;
  int Seek(std::uint64_t position) override {
    return ::lseek(fd_.get(), static_cast<off_t>(position), SEEK_SET) >= 0 ? 0 : Failure();
  }
  int Sync() override { return ::fsync(fd_.get()) == 0 ? 0 : Failure(); }
  int Close() override { return fd_.Close(); }
  int Identify(FileIdentity& identity) const override;

 private:
  bool IsRegular(int& error) const {
    struct stat status;
    error = ::fstat(fd_.get(), &status) == 0 ? 0 : Failure();
    return error == 0 && S_ISREG(status.st_mode);
  }

  platform::UniqueFd fd_;
  bool terminal_;
};

// A write past the process's limit on file size would fail half-way; the
// reservation fails instead, as a full disk does.
bool BeyondFileSizeLimit(std::uint64_t size) {
  struct rlimit limit;
  return ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
         size > limit.rlim_cur;
}

int DescriptorFile::Reserve(std::uint64_t size) {
  int error = 0;
  if (!IsRegular(error) || size == 0) return error;
  if (BeyondFileSizeLimit(size)) return EFBIG;
  const auto length = static_cast<off_t>(size);
  // Keeping the size leaves the old content exactly as it was should the
  // save fail before its first write.
  if (::fallocate(fd_.get(), FALLOC_FL_KEEP_SIZE, 0, length) == 0) return 0;
  if (errno != EOPNOTSUPP) return Failure();
  return ::posix_fallocate(fd_.get(), 0, length);
}

int DescriptorFile::Truncate(std::uint64_t size) {
  int error = 0;
  if (!IsRegular(error)) return error;
  return ::ftruncate(fd_.get(), static_cast<off_t>(size)) == 0 ? 0 : Failure();
}

FileIdentity IdentityOf(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

int DescriptorFile::Identify(FileIdentity& identity) const {
  struct stat status;
  if (::fstat(fd_.get(), &status) != 0) return Failure();
  identity = IdentityOf(status);
  return 0;
}

int RefuseReadOnly(const struct stat& status) {
  return S_ISREG(status.st_mode) && (status.st_mode & kAnyoneMayWrite) == 0 ? EACCES : 0;
}

// What is no regular file cannot hold a database: a folder, a device that
// reads as endless zeros, a pipe that ends whenever its writer likes.
int RefuseIrregular(const struct stat& status) {
  if (S_ISREG(status.st_mode)) return 0;
  return S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
}

// Opening never waits for the other end of a pipe. A regular file then
// waits again for its reads and writes, as the program expects of a file; a
// pipe or a device stays non-blocking, and its writes wait as long as the
// one who reads it allows. None where it fails, errno saying why.
platform::UniqueFd OpenWithoutWaiting(const std::string& path, int flags) {
  platform::UniqueFd fd(
      ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, kNewFileMode));
  if (!fd) return fd;
  struct stat status;
  if (::fstat(fd.get(), &status) == 0 && !S_ISREG(status.st_mode)) return fd;
  const int status_flags = ::fcntl(fd.get(), F_GETFL);
  if (status_flags < 0 || ::fcntl(fd.get(), F_SETFL, status_flags & ~O_NONBLOCK) != 0) {
    return {};  // the quiet close leaves errno to the failed call
  }
  return fd;
}

// Takes the lock, waiting while another program holds it until `wait` is
// over, and then fails with kWaitGivenUp. The wait asks again and again
// rather than blocking, so that nothing but its own end can hold it. A file
// system that offers no locks (some network ones) leaves the file unlocked:
// the save goes on as it would without them.
int Lock(int fd, int kind, platform::OthersWait& wait) {
  for (;;) {
    if (::flock(fd, kind | LOCK_NB) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return 0;
    if (wait.Over()) return platform::kWaitGivenUp;
    wait.Pause();
  }
}

struct OpenOptions {
  bool regular_only = false;
  int lock = 0;          // LOCK_SH or LOCK_EX; 0 for none
  bool writable = true;  // a file that nobody may write is refused
};

// Whether the path still leads to the open file; another save may have
// renamed a new file into it while this one waited for the lock.
bool StillNamed(const std::string& path, const struct stat& file) {
  struct stat now;
  return ::stat(path.c_str(), &now) == 0 && IdentityOf(now) == IdentityOf(file);
}

// A save may rename its new file into the path while another run waits for
// the lock of the file that the path led to before; that run then takes the
// path anew, for as long as others keep doing so, up to kLockLimit after the
// first time.
class Replacements {
 public:
  // Whether the path may be taken anew once more.
  bool Allowed() {
    if (!since_first_) {
      since_first_.emplace(platform::kLockLimit);
      return true;
    }
    return !since_first_->Over();
  }

 private:
  std::optional<platform::OthersWait> since_first_;
};

// Opens an existing file, or creates one where `flags` say so, and refuses it
// when it is read-only, or not a regular file where it must be one. A locked
// file is the one the path leads to once the lock is held: a load that
// waited for a save must read what that save wrote, not the file it replaced.
Opened<File> OpenDescriptor(const std::string& path, int flags, OpenOptions options = {}) {
  platform::OthersWait lock_wait = platform::OthersWait::ForLock();
  Replacements replacements;
  for (;;) {
    platform::UniqueFd fd = OpenWithoutWaiting(path, flags);
    if (!fd) return {nullptr, Failure()};
    struct stat status;
    if (::fstat(fd.get(), &status) != 0) return {nullptr, Failure()};
    if (options.regular_only) {
      if (const int error = RefuseIrregular(status)) return {nullptr, error};
    }
    if (options.writable) {
      if (const int error = RefuseReadOnly(status)) return {nullptr, error};
    }
    if (options.lock != 0) {
      if (const int error = Lock(fd.get(), options.lock, lock_wait)) return {nullptr, error};
      if (!StillNamed(path, status)) {
        if (!replacements.Allowed()) return {nullptr, platform::kWaitGivenUp};
        continue;
      }
    }
    return {std::make_unique<DescriptorFile>(std::move(fd)), 0};
  }
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return kNewFileMode & ~mask;
}

bool MayWrite(const std::string& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool InGroup(gid_t group) {
  if (::getegid() == group) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = ::getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

// A file mounted on its own, such as one a container is given, cannot be
// renamed over, even from within one file system.
bool IsMountRoot(const std::string& path) {
  struct statx status;
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS, &status) != 0) return false;
  return (status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
         (status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

// A new file gets the folder's device, this process's user and group, and
// only a superuser may give it another owner; a rename splits the links of a
// linked file and needs a folder this process may change.
bool RenameKeeps(const std::string& path, const struct stat& file) {
  const std::string folder = FolderOf(path);
  struct stat folder_status;
  if (::stat(folder.c_str(), &folder_status) != 0) return false;
  if (file.st_nlink > 1 || folder_status.st_dev != file.st_dev || IsMountRoot(path)) return false;
  if (!MayWrite(folder)) return false;
  const uid_t me = ::geteuid();
  if (me == 0) return true;
  // In a sticky folder only the file's or the folder's owner may rename over it.
  const bool sticky = (folder_status.st_mode & S_ISVTX) != 0;
  if (sticky && file.st_uid != me && folder_status.st_uid != me) return false;
  return file.st_uid == me && InGroup(file.st_gid);
}

// Gives the temporary file the target's owner and group where they differ,
// its extended attributes (its access control list among them), then its
// permission bits, which a change of owner may clear.
int KeepIdentity(int fd, int target_fd, const std::optional<struct stat>& target) {
  if (!target) return ::fchmod(fd, NewFileMode()) == 0 ? 0 : Failure();
  struct stat mine;
  if (::fstat(fd, &mine) != 0) return Failure();
  const uid_t owner = target->st_uid == mine.st_uid ? static_cast<uid_t>(-1) : target->st_uid;
  const gid_t group = target->st_gid == mine.st_gid ? static_cast<gid_t>(-1) : target->st_gid;
  const bool same = owner == static_cast<uid_t>(-1) && group == static_cast<gid_t>(-1);
  if (!same && ::fchown(fd, owner, group) != 0) return Failure();
  if (const int error = CopyExtendedAttributes(target_fd, fd)) return error;
  return ::fchmod(fd, target->st_mode & kPermissionBits) == 0 ? 0 : Failure();
}

// The journal holds the target's old content, so it is no more open to
// others than the target: it gets the target's owner, or at least its group,
// where this process may give them, and then the target's permissions and
// access control list, less what a group other than the target's would gain
// by them. Where the attributes cannot all be copied it stays its maker's
// alone, as it was made.
void GiveJournalIdentity(int fd, int target_fd, const struct stat& target) {
  if (::fchown(fd, target.st_uid, target.st_gid) != 0) {
    // Where not even the group can be given, the journal keeps its maker's,
    // which gets none of the group's permissions below.
    const int group_error = ::fchown(fd, static_cast<uid_t>(-1), target.st_gid);
    static_cast<void>(group_error);
  }
  struct stat journal;
  if (::fstat(fd, &journal) != 0 || CopyExtendedAttributes(target_fd, fd) != 0) return;
  mode_t mode = (target.st_mode & kJournalPermissionBits) | S_IRUSR | S_IWUSR;
  if (journal.st_gid != target.st_gid) mode &= ~static_cast<mode_t>(S_IRWXG);
  ::fchmod(fd, mode);
}

// Whether the journal's owner could have written the target itself, and so
// its journal: the superuser, this process's user, the target's owner, a
// member of the target's group where the group may write it, or anyone where
// anyone may. Anyone else could only make the target what it never was.
bool MayHaveWritten(const struct stat& journal, const struct stat& target,
                    const std::string& journal_path) {
  const uid_t owner = journal.st_uid;
  if (owner == 0 || owner == ::geteuid() || owner == target.st_uid) return true;
  if ((target.st_mode & S_IWOTH) != 0) return true;
  if ((target.st_mode & S_IWGRP) == 0 || journal.st_gid != target.st_gid) return false;
  // Only a member may give a file a group, except in a folder marked
  // set-group-ID, whose group every file made there takes.
  struct stat folder;
  if (::stat(FolderOf(journal_path).c_str(), &folder) == 0 && (folder.st_mode & S_ISGID) == 0) {
    return true;
  }
  const std::vector<gid_t> groups = GroupsOf(owner);
  return std::find(groups.begin(), groups.end(), target.st_gid) != groups.end();
}

// Beside the file the save writes: for a symbolic link, the file it leads to.
std::string JournalPath(const std::string& path) {
  struct stat status;
  if (::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
      std::string linked = resolved;
      ::free(resolved);
      return linked + kJournalSuffix;
    }
  }
  return path + kJournalSuffix;
}

class PosixSavePlace final : public SavePlace {
 public:
  // `rename_path`: where the target can be renamed over; empty where no path
  // is known to name it. `target_fd`: the target, open and locked; none with
  // no `status` where there is no file yet. `journal_path`: its journal's.
  PosixSavePlace(std::string rename_path, platform::UniqueFd target_fd,
                 std::optional<struct stat> status, std::string journal_path)
      : path_(std::move(rename_path)),
        journal_(std::move(journal_path)),
        target_fd_(std::move(target_fd)),
        status_(status),
        by_rename_(!path_.empty() && (!status_ || RenameKeeps(path_, *status_))) {}
  // The target's descriptor goes after the temporary file, and the lock
  // with it.
  ~PosixSavePlace() override { RemoveTemporary(); }

  bool ByRename() const override { return by_rename_; }

  Opened<File> CreateTemporary() override {
    std::string temporary = path_ + ".XXXXXX";
    const DeadlySignalsHeld held;
    platform::UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd) return {nullptr, Failure()};
    temporary_ = std::move(temporary);
    RemoveOnDeadlySignal(temporary_);
    if (const int error = KeepIdentity(fd.get(), target_fd_.get(), status_)) {
      identity_refused_ = IsAttributeRefusal(error);
      return {nullptr, error};
    }
    return {std::make_unique<DescriptorFile>(std::move(fd)), 0};
  }

  int RenameOverTarget() override {
    const DeadlySignalsHeld held;
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) return Failure();
    temporary_.clear();
    CancelRemovalOnSignal();
    return 0;
  }

  bool RefusedByPlace(int error) const override {
    // EBUSY: a mount on the file; EXDEV: another file system; EPERM, EACCES
    // and EINVAL: the folder's rules, or an owner this process may not give
    // (in a container, one it cannot even name); ENAMETOOLONG: no room for
    // the temporary file's longer name; and any identity the new file could
    // not take.
    return error == EBUSY || error == EXDEV || error == EPERM || error == EACCES ||
           error == EINVAL || error == ENAMETOOLONG || identity_refused_;
  }

  void RemoveTemporary() override {
    if (temporary_.empty()) return;
    const DeadlySignalsHeld held;
    ::unlink(temporary_.c_str());
    temporary_.clear();
    CancelRemovalOnSignal();
  }

  int SyncFolder() override { return SyncFolderOf(path_); }

  // The very file that was opened and locked, rather than whatever the path
  // names by now.
  Opened<File> OpenTarget() override {
    if (!target_fd_) return OpenDescriptor(path_, O_WRONLY | O_CREAT, {.regular_only = true});
    platform::UniqueFd fd(::fcntl(target_fd_.get(), F_DUPFD_CLOEXEC, 0));
    if (!fd) return {nullptr, Failure()};
    return {std::make_unique<DescriptorFile>(std::move(fd)), 0};
  }

  // Read through a new descriptor of the locked file: the target's own is
  // open for writing only, as a save needs no more. Where /proc is not
  // mounted, the file's name serves, as long as it still leads to that file.
  Opened<File> OpenContent() override {
    if (!target_fd_) {
      if (const int error = MakeAndHoldTarget()) return {nullptr, error};
    }
    const std::string open_file = "/proc/self/fd/" + std::to_string(target_fd_.get());
    Opened<File> opened = OpenDescriptor(open_file, O_RDONLY, {.regular_only = true});
    if (opened.error != ENOENT || path_.empty()) return opened;
    opened = OpenDescriptor(path_, O_RDONLY, {.regular_only = true});
    if (opened.error != 0) return opened;
    FileIdentity named;
    if (const int error = opened.handle->Identify(named)) return {nullptr, error};
    if (named != IdentityOf(*status_)) return {nullptr, platform::kWaitGivenUp};
    return opened;
  }

  bool TargetExists() const override { return static_cast<bool>(target_fd_); }

  // No link is followed: O_EXCL refuses whatever has the name, and the
  // journal is made private until it has its identity.
  Opened<File> CreateJournal() override {
    platform::UniqueFd fd(::open(journal_.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                                 S_IRUSR | S_IWUSR));
    if (!fd) return {nullptr, Failure()};
    if (status_) GiveJournalIdentity(fd.get(), target_fd_.get(), *status_);
    return {std::make_unique<DescriptorFile>(std::move(fd)), 0};
  }

  bool JournalRefusedByPlace(int error) const override {
    return error == EACCES || error == EPERM || error == EROFS || error == ENAMETOOLONG;
  }

  int SyncJournalName() override { return SyncFolderOf(journal_); }

  // Opened without waiting, so that a pipe in its place cannot hold the
  // program, and without following a link.
  Opened<File> OpenJournal() override {
    platform::UniqueFd fd(
        ::open(journal_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd) {
      if (errno == ENOENT) return {nullptr, 0};
      return {nullptr, errno == ELOOP ? kUntrustedJournal : Failure()};
    }
    struct stat journal;
    if (::fstat(fd.get(), &journal) != 0) return {nullptr, Failure()};
    if (!S_ISREG(journal.st_mode) || journal.st_nlink != 1 ||
        (status_ && !MayHaveWritten(journal, *status_, journal_))) {
      return {nullptr, kUntrustedJournal};
    }
    return {std::make_unique<DescriptorFile>(std::move(fd)), 0};
  }

  int RemoveJournal() override {
    if (::unlink(journal_.c_str()) != 0) return errno == ENOENT ? 0 : Failure();
    return SyncJournalName();
  }

 private:
  // Makes the missing target empty, with no link followed, and takes it as
  // a place found anew would: another save may make it first, or rename
  // another file into it.
  int MakeAndHoldTarget() {
    platform::UniqueFd made(
        ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, kNewFileMode));
    if (!made && errno != EEXIST) return Failure();
    made.Reset();
    Opened<SavePlace> found = OpenSavePlace(path_);
    if (found.error != 0) return found.error;
    auto& held = static_cast<PosixSavePlace&>(*found.handle);
    if (!held.target_fd_) return ENOENT;  // removed again at once
    std::swap(path_, held.path_);
    std::swap(journal_, held.journal_);
    std::swap(target_fd_, held.target_fd_);
    std::swap(status_, held.status_);
    std::swap(by_rename_, held.by_rename_);
    return 0;
  }

  std::string path_;
  std::string journal_;
  platform::UniqueFd target_fd_;
  std::optional<struct stat> status_;  // none where there is no file yet
  bool by_rename_;
  bool identity_refused_ = false;
  std::string temporary_;  // empty while there is none
};

// Where the opened file can be renamed over: the path itself, or for a link
// the path of the file that it led to, as the system names the open file.
// Empty where neither names that very file any more.
std::string RenamePath(const std::string& path, int fd, const struct stat& file) {
  struct stat named_status;
  if (::lstat(path.c_str(), &named_status) != 0) return {};
  std::string named = path;
  if (S_ISLNK(named_status.st_mode)) {
    char resolved[PATH_MAX];
    const std::string open_file = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t size = ::readlink(open_file.c_str(), resolved, sizeof resolved);
    if (size <= 0 || static_cast<std::size_t>(size) == sizeof resolved) return {};
    named.assign(resolved, static_cast<std::size_t>(size));
    if (::lstat(named.c_str(), &named_status) != 0) return {};
  }
  return IdentityOf(named_status) == IdentityOf(file) ? named : std::string{};
}

// The file is fit to take a save: a regular file that someone may write.
int Examine(int fd, struct stat& status) {
  if (::fstat(fd, &status) != 0) return Failure();
  if (const int error = RefuseIrregular(status)) return error;
  return RefuseReadOnly(status);
}

}  // namespace

// A save's place at `path`: the file that opening the path finds, as for any
// other program, so that the system's rules on following links apply (a
// link that another user planted in a shared folder is refused); then
// locked, and taken anew where a save renamed another file into its place
// meanwhile: a save into a file that no name leads to would be lost. A
// missing file is made anew, but a link to nothing is refused.
Opened<SavePlace> OpenSavePlace(const std::string& path) {
  platform::OthersWait lock_wait = platform::OthersWait::ForLock();
  Replacements replacements;
  for (;;) {
    platform::UniqueFd fd = OpenWithoutWaiting(path, O_WRONLY);
    if (!fd) {
      if (errno != ENOENT) return {nullptr, Failure()};
      struct stat link;
      if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) return {nullptr, ENOENT};
      return {std::make_unique<PosixSavePlace>(path, platform::UniqueFd(), std::nullopt,
                                               JournalPath(path)),
              0};
    }
    struct stat status;
    int error = Lock(fd.get(), LOCK_EX, lock_wait);
    if (error == 0) error = Examine(fd.get(), status);
    if (error == 0 && StillNamed(path, status)) {
      std::string rename_path = RenamePath(path, fd.get(), status);
      return {std::make_unique<PosixSavePlace>(std::move(rename_path), std::move(fd), status,
                                               JournalPath(path)),
              0};
    }
    if (error != 0) return {nullptr, error};
    // Another save renamed its file into the place while this one waited.
    if (!replacements.Allowed()) return {nullptr, platform::kWaitGivenUp};
  }
}

struct SystemFileSystem::Names {
  explicit Names(std::string_view encoding) : codec(encoding) {}

  platform::TextCodec codec;

  // Bytes that the encoding has no character for come back as they were
  // given. A name with a NUL byte in it would name another file here.
  std::optional<std::string> Native(std::u16string_view path) const {
    std::string native = codec.EncodeName(path);
    if (native.find('\0') != std::string::npos) return std::nullopt;
    return native;
  }
};

SystemFileSystem::SystemFileSystem(std::string_view name_encoding)
    : names_(std::make_unique<Names>(name_encoding)) {}

SystemFileSystem::~SystemFileSystem() = default;

Opened<File> SystemFileSystem::OpenForUpdate(std::u16string_view path) const {
  const std::optional<std::string> native = names_->Native(path);
  if (!native) return {nullptr, EINVAL};
  return OpenDescriptor(*native, O_RDWR, {.regular_only = true, .lock = LOCK_SH});
}

Opened<File> SystemFileSystem::OpenToLoad(std::u16string_view path) const {
  const std::optional<std::string> native = names_->Native(path);
  if (!native) return {nullptr, EINVAL};
  return OpenDescriptor(*native, O_RDONLY,
                        {.regular_only = true, .lock = LOCK_SH, .writable = false});
}

Opened<File> SystemFileSystem::OpenForReading(std::u16string_view path) const {
  const std::optional<std::string> native = names_->Native(path);
  if (!native) return {nullptr, EINVAL};
  // A pipe is waited for: its writer may not have opened it yet.
  platform::UniqueFd fd(::open(native->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!fd) return {nullptr, Failure()};
  struct stat status;
  if (::fstat(fd.get(), &status) != 0) return {nullptr, Failure()};
  // A pipe ends when its writer is done; a device such as /dev/zero never
  // ends and would fill the memory with one endless row.
  if (!S_ISFIFO(status.st_mode)) {
    if (const int error = RefuseIrregular(status)) return {nullptr, error};
  }
  return {std::make_unique<DescriptorFile>(std::move(fd)), 0};
}

Opened<File> SystemFileSystem::OpenForWriting(std::u16string_view path) const {
  const std::optional<std::string> native = names_->Native(path);
  if (!native) return {nullptr, EINVAL};
  return OpenDescriptor(*native, O_WRONLY | O_CREAT);
}

Opened<SavePlace> SystemFileSystem::FindSavePlace(std::u16string_view path) const {
  const std::optional<std::string> target = names_->Native(path);
  if (!target) return {nullptr, EINVAL};
  return OpenSavePlace(*target);
}

int SystemFileSystem::FindJournal(std::u16string_view path, bool& left) const {
  const std::optional<std::string> native = names_->Native(path);
  if (!native) return EINVAL;
  struct stat status;
  left = ::lstat(JournalPath(*native).c_str(), &status) == 0;
  // A name too long for the folder is no journal's either.
  return left || errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG ? 0 : Failure();
}

int SystemFileSystem::Identify(std::u16string_view path, FileIdentity& identity) const {
  const std::optional<std::string> native = names_->Native(path);
  if (!native) return EINVAL;
  struct stat status;
  if (::stat(native->c_str(), &status) != 0) return Failure();
  identity = IdentityOf(status);
  return 0;
}

int SystemFileSystem::Stamp(std::u16string_view path, FileStamp& stamp) const {
  const std::optional<std::string> native = names_->Native(path);
  if (!native) return EINVAL;
  struct stat status;
  if (::stat(native->c_str(), &status) != 0) return Failure();
  constexpr std::int64_t kNanoseconds = 1'000'000'000;
  stamp = {.identity = IdentityOf(status),
           .size = static_cast<std::uint64_t>(status.st_size),
           .modified = std::int64_t{status.st_mtim.tv_sec} * kNanoseconds + status.st_mtim.tv_nsec};
  return 0;
}

}  // namespace tarvila::files
