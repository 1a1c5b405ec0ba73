#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <optional>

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

int WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t count = ::write(fd, bytes, size);
    if (count < 0) {
      if (errno == EINTR) continue;
      return Failure();
    }
    bytes += count;
    size -= static_cast<std::size_t>(count);
  }
  return 0;
}

class DescriptorFile final : public File {
 public:
  explicit DescriptorFile(int fd) : fd_(fd), terminal_(isatty(fd) == 1) {}
  ~DescriptorFile() override {
    if (fd_ >= 0) CloseDescriptor(fd_);
  }

  ReadResult Read(char* buffer, std::size_t capacity) override {
    for (;;) {
      const ssize_t count = ::read(fd_, buffer, capacity);
      if (count >= 0) return {static_cast<std::size_t>(count), 0};
      if (errno != EINTR) return {0, Failure()};
    }
  }
  int Write(const char* bytes, std::size_t size) override { return WriteAll(fd_, bytes, size); }
  bool IsTerminal() const override { return terminal_; }

  int Size(std::uint64_t& size) const override {
    struct stat status;
    if (::fstat(fd_, &status) != 0) return Failure();
    size = S_ISREG(status.st_mode) ? static_cast<std::uint64_t>(status.st_size) : 0;
    return 0;
  }
  int Close() override {
    const int fd = fd_;
    fd_ = -1;
    return CloseDescriptor(fd);
  }

 private:
  int fd_;
  bool terminal_;
};

// The new content lives in a temporary file beside the target until Commit
// renames it over the target, which the system does in one step.
class RenamingReplacement final : public Replacement {
 public:
  RenamingReplacement(int fd, std::string temporary, std::string target, std::string folder)
      : fd_(fd),
        temporary_(std::move(temporary)),
        target_(std::move(target)),
        folder_(std::move(folder)) {}
  ~RenamingReplacement() override {
    if (fd_ >= 0) CloseDescriptor(fd_);
    if (!committed_) ::unlink(temporary_.c_str());
  }

  int Write(const char* bytes, std::size_t size) override { return WriteAll(fd_, bytes, size); }
  bool IsTerminal() const override { return false; }

  int Commit() override {
    if (::fsync(fd_) != 0) return Failure();
    const int fd = fd_;
    fd_ = -1;
    if (const int error = CloseDescriptor(fd)) return error;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) return Failure();
    committed_ = true;
    // The rename itself is on disk only once the folder is.
    return SyncFolder();
  }

 private:
  int SyncFolder() const {
    const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Failure();
    const int error = ::fsync(fd) == 0 ? 0 : Failure();
    const int close_error = CloseDescriptor(fd);
    return error != 0 ? error : close_error;
  }

  int fd_;
  std::string temporary_;
  std::string target_;
  std::string folder_;
  bool committed_ = false;
};

int RefuseReadOnly(const struct stat& status) {
  return S_ISREG(status.st_mode) && (status.st_mode & kAnyoneMayWrite) == 0 ? EACCES : 0;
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

// Where a save must write: through a symbolic link to the file it names, so
// that the link stays; the mode the replaced file had, if there was one.
struct ReplacementTarget {
  std::string path;
  std::optional<mode_t> mode;
};

int FindReplacementTarget(const std::string& path, ReplacementTarget& target) {
  target.path = path;
  struct stat status;
  if (::lstat(path.c_str(), &status) != 0) return errno == ENOENT ? 0 : Failure();
  if (S_ISLNK(status.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) return Failure();
    target.path = resolved;
    if (::stat(resolved, &status) != 0) return Failure();
  }
  if (S_ISDIR(status.st_mode)) return EISDIR;
  // A device or a pipe must not be swapped for a plain file: refused.
  if (!S_ISREG(status.st_mode)) return EINVAL;
  if (const int error = RefuseReadOnly(status)) return error;
  if (::access(target.path.c_str(), W_OK) != 0) return Failure();
  target.mode = status.st_mode & kPermissionBits;
  return 0;
}

}  // namespace

struct FileSystem::Names {
  explicit Names(std::string_view encoding) : codec(encoding) {}

  TextCodec codec;

  // A name with a NUL character in it would name another file here.
  std::optional<std::string> Native(std::u16string_view path) const {
    if (path.find(u'\0') != std::u16string_view::npos) return std::nullopt;
    return codec.Encode(path);
  }
};

FileSystem::FileSystem(std::string_view name_encoding)
    : names_(std::make_unique<Names>(name_encoding)) {}

FileSystem::~FileSystem() = default;

Opened<File> FileSystem::OpenForUpdate(std::u16string_view path) const {
  const std::optional<std::string> native = names_->Native(path);
  if (!native) return {nullptr, EINVAL};
  const int fd = ::open(native->c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return {nullptr, Failure()};
  auto file = std::make_unique<DescriptorFile>(fd);
  struct stat status;
  if (::fstat(fd, &status) != 0) return {nullptr, Failure()};
  if (const int error = RefuseReadOnly(status)) return {nullptr, error};
  return {std::move(file), 0};
}

Opened<File> FileSystem::CreateForWriting(std::u16string_view path) const {
  const std::optional<std::string> native = names_->Native(path);
  if (!native) return {nullptr, EINVAL};
  // Emptied only after the read-only check, so a refused file keeps its text.
  const int fd = ::open(native->c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, kNewFileMode);
  if (fd < 0) return {nullptr, Failure()};
  auto file = std::make_unique<DescriptorFile>(fd);
  struct stat status;
  if (::fstat(fd, &status) != 0) return {nullptr, Failure()};
  if (const int error = RefuseReadOnly(status)) return {nullptr, error};
  if (S_ISREG(status.st_mode) && ::ftruncate(fd, 0) != 0) return {nullptr, Failure()};
  return {std::move(file), 0};
}

Opened<Replacement> FileSystem::BeginReplacement(std::u16string_view path) const {
  const std::optional<std::string> native = names_->Native(path);
  if (!native) return {nullptr, EINVAL};
  ReplacementTarget target;
  if (const int error = FindReplacementTarget(*native, target)) return {nullptr, error};
  std::string temporary = target.path + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return {nullptr, Failure()};
  auto replacement =
      std::make_unique<RenamingReplacement>(fd, temporary, target.path, FolderOf(target.path));
  if (::fchmod(fd, target.mode.value_or(NewFileMode())) != 0) return {nullptr, Failure()};
  return {std::move(replacement), 0};
}

}  // namespace tarvila::platform
