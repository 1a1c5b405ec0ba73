#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <vector>

#include "platform/descriptors_posix.h"
#include "platform/encoding.h"
#include "platform/files.h"

namespace tarvila::platform {

namespace {

// The nearest thing to a read-only mark here: no one may write the file. Even
// the superuser, whom the permission bits do not stop, must not write it.
constexpr mode_t kAnyoneMayWrite = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t kPermissionBits = 07777;
constexpr mode_t kNewFileMode = 0666;  // less the user's umask

int Failure() {
  return errno;
}

int CloseDescriptor(int fd) {
  // The descriptor is gone even when close reports EINTR; retrying could
  // close another file's descriptor.
  return ::close(fd) == 0 || errno == EINTR ? 0 : Failure();
}

class DescriptorFile final : public File {
 public:
  explicit DescriptorFile(int fd) : fd_(fd), terminal_(isatty(fd) == 1) {}
  ~DescriptorFile() override {
    if (fd_ >= 0) CloseDescriptor(fd_);
  }

  ReadResult Read(char* buffer, std::size_t capacity) override {
    return ReadSome(fd_, buffer, capacity);
  }
  int Write(const char* bytes, std::size_t size) override { return WriteAll(fd_, bytes, size); }
  bool IsTerminal() const override { return terminal_; }

  int Size(std::uint64_t& size) const override {
    struct stat status;
    if (::fstat(fd_, &status) != 0) return Failure();
    size = S_ISREG(status.st_mode) ? static_cast<std::uint64_t>(status.st_size) : 0;
    return 0;
  }
  int Reserve(std::uint64_t size) override;
  int Truncate(std::uint64_t size) override;
  int Sync() override { return ::fsync(fd_) == 0 ? 0 : Failure(); }
  int Close() override {
    const int fd = fd_;
    fd_ = -1;
    return CloseDescriptor(fd);
  }

 private:
  bool IsRegular(int& error) const {
    struct stat status;
    error = ::fstat(fd_, &status) == 0 ? 0 : Failure();
    return error == 0 && S_ISREG(status.st_mode);
  }

  int fd_;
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
  if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, length) == 0) return 0;
  if (errno != EOPNOTSUPP) return Failure();
  return ::posix_fallocate(fd_, 0, length);
}

int DescriptorFile::Truncate(std::uint64_t size) {
  int error = 0;
  if (!IsRegular(error)) return error;
  return ::ftruncate(fd_, static_cast<off_t>(size)) == 0 ? 0 : Failure();
}

int RefuseReadOnly(const struct stat& status) {
  return S_ISREG(status.st_mode) && (status.st_mode & kAnyoneMayWrite) == 0 ? EACCES : 0;
}

// Opens an existing file, or creates one where `flags` say so, and refuses it
// when it is read-only.
Opened<File> OpenDescriptor(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, kNewFileMode);
  if (fd < 0) return {nullptr, Failure()};
  auto file = std::make_unique<DescriptorFile>(fd);
  struct stat status;
  if (::fstat(fd, &status) != 0) return {nullptr, Failure()};
  if (const int error = RefuseReadOnly(status)) return {nullptr, error};
  return {std::move(file), 0};
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return kNewFileMode & ~mask;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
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
bool RenameKeeps(const std::string& path, const struct stat& file, const std::string& folder) {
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
// then its permission bits, which a change of owner may clear.
int KeepIdentity(int fd, const std::optional<struct stat>& target) {
  if (!target) return ::fchmod(fd, NewFileMode()) == 0 ? 0 : Failure();
  struct stat mine;
  if (::fstat(fd, &mine) != 0) return Failure();
  const uid_t owner = target->st_uid == mine.st_uid ? static_cast<uid_t>(-1) : target->st_uid;
  const gid_t group = target->st_gid == mine.st_gid ? static_cast<gid_t>(-1) : target->st_gid;
  const bool same = owner == static_cast<uid_t>(-1) && group == static_cast<gid_t>(-1);
  if (!same && ::fchown(fd, owner, group) != 0) return Failure();
  return ::fchmod(fd, target->st_mode & kPermissionBits) == 0 ? 0 : Failure();
}

class PosixSavePlace final : public SavePlace {
 public:
  PosixSavePlace(std::string target, std::optional<struct stat> status)
      : target_(std::move(target)),
        folder_(FolderOf(target_)),
        status_(status),
        by_rename_(!status_ || RenameKeeps(target_, *status_, folder_)) {}
  ~PosixSavePlace() override { RemoveTemporary(); }

  bool ByRename() const override { return by_rename_; }

  Opened<File> CreateTemporary() override {
    std::string temporary = target_ + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return {nullptr, Failure()};
    temporary_ = std::move(temporary);
    auto file = std::make_unique<DescriptorFile>(fd);
    if (const int error = KeepIdentity(fd, status_)) return {nullptr, error};
    return {std::move(file), 0};
  }

  int RenameOverTarget() override {
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) return Failure();
    temporary_.clear();
    return 0;
  }

  bool RefusedByPlace(int error) const override {
    // EBUSY: a mount on the file; EXDEV: another file system; EPERM and
    // EACCES: the folder's rules or a refused change of owner, where the
    // file itself is writable.
    return error == EBUSY || error == EXDEV || error == EPERM || error == EACCES;
  }

  void RemoveTemporary() override {
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
  }

  int SyncFolder() override {
    const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Failure();
    const int error = ::fsync(fd) == 0 ? 0 : Failure();
    const int close_error = CloseDescriptor(fd);
    return error != 0 ? error : close_error;
  }

  Opened<File> OpenTarget() override { return OpenDescriptor(target_, O_WRONLY | O_CREAT); }

 private:
  std::string target_;
  std::string folder_;
  std::optional<struct stat> status_;  // none where there is no file yet
  bool by_rename_;
  std::string temporary_;  // empty while there is none
};

// Where a save must write: through a symbolic link to the file it names, so
// that the link stays; the status of the file there, if there is one.
int FindSaveTarget(std::string& path, std::optional<struct stat>& file) {
  struct stat status;
  if (::lstat(path.c_str(), &status) != 0) return errno == ENOENT ? 0 : Failure();
  if (S_ISLNK(status.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) return Failure();
    path = resolved;
    if (::stat(resolved, &status) != 0) return Failure();
  }
  if (S_ISDIR(status.st_mode)) return EISDIR;
  // A device or a pipe must not be swapped for a plain file: refused.
  if (!S_ISREG(status.st_mode)) return EINVAL;
  if (const int error = RefuseReadOnly(status)) return error;
  if (!MayWrite(path)) return Failure();
  file = status;
  return 0;
}

}  // namespace

struct SystemFileSystem::Names {
  explicit Names(std::string_view encoding) : codec(encoding) {}

  TextCodec codec;

  // A name with a NUL character in it would name another file here.
  std::optional<std::string> Native(std::u16string_view path) const {
    if (path.find(u'\0') != std::u16string_view::npos) return std::nullopt;
    return codec.Encode(path);
  }
};

SystemFileSystem::SystemFileSystem(std::string_view name_encoding)
    : names_(std::make_unique<Names>(name_encoding)) {}

SystemFileSystem::~SystemFileSystem() = default;

Opened<File> SystemFileSystem::OpenForUpdate(std::u16string_view path) const {
  const std::optional<std::string> native = names_->Native(path);
  if (!native) return {nullptr, EINVAL};
  return OpenDescriptor(*native, O_RDWR);
}

Opened<File> SystemFileSystem::OpenForWriting(std::u16string_view path) const {
  const std::optional<std::string> native = names_->Native(path);
  if (!native) return {nullptr, EINVAL};
  return OpenDescriptor(*native, O_WRONLY | O_CREAT);
}

Opened<SavePlace> SystemFileSystem::FindSavePlace(std::u16string_view path) const {
  std::optional<std::string> target = names_->Native(path);
  if (!target) return {nullptr, EINVAL};
  std::optional<struct stat> status;
  if (const int error = FindSaveTarget(*target, status)) return {nullptr, error};
  return {std::make_unique<PosixSavePlace>(std::move(*target), status), 0};
}

}  // namespace tarvila::platform
