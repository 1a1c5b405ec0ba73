#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string_view>

#include "files/extended_attributes_posix.h"
#include "files/file_system_identity_posix.h"
#include "files/folders_posix.h"
#include "files/removal_on_signal_posix.h"
#include "files/whole_file_posix.h"
#include "platform/descriptors_posix.h"
#include "platform/unique_fd_posix.h"
#include "terminal/history_file.h"
#include "terminal/typed_text.h"

namespace tarvila::terminal {

namespace {

constexpr std::string_view kStateFolder = "/tarvila/history";
constexpr mode_t kAnyoneMayWrite = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr int kLockRetryMilliseconds = 20;

using Clock = std::chrono::steady_clock;

using platform::UniqueFd;

// The rest of the file from where `fd` stands; none when it cannot be read.
std::optional<std::string> ReadRest(int fd) {
  std::string bytes;
  if (files::ReadToEnd(fd, bytes) != 0) return std::nullopt;
  return bytes;
}

// The whole file; none when it cannot be read or is no regular file (such
// as /dev/null, the usual way to keep no history). A missing file is empty.
std::optional<std::string> ReadWhole(const std::string& path) {
  std::string bytes;
  const int error = files::ReadWholeRegularFile(path, bytes);
  if (error == ENOENT) return "";
  if (error != 0) return std::nullopt;
  return bytes;
}

std::optional<std::vector<std::string>> LinesOf(const std::optional<std::string>& bytes) {
  if (!bytes || !IsText(*bytes)) return std::nullopt;
  std::vector<std::string> lines;
  std::string_view rest = *bytes;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    if (!line.empty()) lines.emplace_back(line);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  return lines;
}

// What the superuser makes in another user's folder goes to that user: root
// working with a user's HOME (sudo -E) must leave nothing in the home that
// its owner cannot use. False where it cannot be given.
bool GiveToFolderOwner(int fd, const std::string& path) {
  if (!files::WorkingAsSuperuser()) return true;
  struct stat folder {};
  struct stat made {};
  if (stat(files::FolderOf(path).c_str(), &folder) != 0 || fstat(fd, &made) != 0) return false;
  if (folder.st_uid == made.st_uid && folder.st_gid == made.st_gid) return true;
  return fchown(fd, folder.st_uid, folder.st_gid) == 0;
}

// Makes every missing folder on the way to the file, for its owner alone;
// false where one cannot be made so.
bool MakeFolders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (mkdir(folder.c_str(), 0700) != 0) continue;  // there already, or the file will fail
    const UniqueFd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd || !GiveToFolderOwner(fd.get(), folder)) {
      rmdir(folder.c_str());
      return false;
    }
  }
  return true;
}

// Makes the file where there is none yet, for its owner alone, so that it is
// then saved like one that was there.
bool MakeFile(const std::string& path) {
  UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) return errno == EEXIST;
  const bool given = GiveToFolderOwner(fd.get(), path);
  fd.Reset();
  if (!given) unlink(path.c_str());
  return given;
}

// Takes the file's lock, trying again until `deadline` or until
// `interrupted` says so; a signal cuts each pause short, so that the caller's
// note of Ctrl+C is seen at once. A file system that offers no locks leaves
// the file unlocked, as it does for every other program.
bool LockBefore(int fd, Clock::time_point deadline, const std::function<bool()>& interrupted) {
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return true;
    if ((interrupted && interrupted()) || Clock::now() >= deadline) return false;
    poll(nullptr, 0, kLockRetryMilliseconds);
  }
}

bool SameFile(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Whether the path still leads to the open file; another run may have
// renamed a new file into its place while this one waited for the lock.
bool StillNamed(const std::string& path, const struct stat& file) {
  struct stat now {};
  return stat(path.c_str(), &now) == 0 && SameFile(now, file);
}

bool WriteInPlace(int fd, const std::string& bytes) {
  return lseek(fd, 0, SEEK_SET) == 0 && platform::WriteAll(fd, bytes.data(), bytes.size()) == 0 &&
         ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && fsync(fd) == 0;
}

// A new file beside the target, removed on the way out unless renamed.
class Replacement {
 public:
  explicit Replacement(const std::string& target) : name_(target + ".XXXXXX") {
    const files::DeadlySignalsHeld held;
    fd_.Reset(mkostemp(name_.data(), O_CLOEXEC));
    if (fd_) files::RemoveOnDeadlySignal(name_);
  }
  ~Replacement() {
    if (!fd_) return;
    const files::DeadlySignalsHeld held;
    fd_.Reset();
    unlink(name_.c_str());
    files::CancelRemovalOnSignal();
  }
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  int fd() const { return fd_.get(); }

  // Gives the new file the old one's owner, group, extended attributes and
  // permissions; false where it cannot take them all.
  bool TakeIdentity(int target, const struct stat& status) const {
    struct stat mine {};
    if (!fd_ || fstat(fd_.get(), &mine) != 0) return false;
    if ((mine.st_uid != status.st_uid || mine.st_gid != status.st_gid) &&
        fchown(fd_.get(), status.st_uid, status.st_gid) != 0) {
      return false;
    }
    return files::CopyExtendedAttributes(target, fd_.get()) == 0 &&
           fchmod(fd_.get(), status.st_mode & 07777) == 0;
  }

  // Closes the new file and moves it over the target in one step; removes
  // it where it cannot.
  bool RenameOver(const std::string& target) {
    const files::DeadlySignalsHeld held;
    const bool closed = fd_.Close() == 0;
    const bool renamed = closed && rename(name_.c_str(), target.c_str()) == 0;
    if (!renamed) unlink(name_.c_str());
    files::CancelRemovalOnSignal();
    return renamed;
  }

 private:
  std::string name_;
  UniqueFd fd_;  // none once closed, or where none could be made
};

// Replaced by a rename where the new file keeps everything the old one had
// (its owner, group, attributes, permissions, its only name) and the folder
// allows it; else written in place through the open file, as is a file that
// a symbolic link leads to, so that the link stays one.
bool Replace(const std::string& path, int target, const struct stat& status,
             const std::string& bytes) {
  struct stat named {};
  const bool renamable =
      lstat(path.c_str(), &named) == 0 && SameFile(named, status) && status.st_nlink == 1;
  if (renamable) {
    Replacement replacement(path);
    if (replacement.TakeIdentity(target, status) &&
        platform::WriteAll(replacement.fd(), bytes.data(), bytes.size()) == 0 &&
        fsync(replacement.fd()) == 0 && replacement.RenameOver(path)) {
      return files::SyncFolderOf(path) == 0;
    }
  }
  return WriteInPlace(target, bytes);
}

}  // namespace

std::optional<std::string> HistoryFilePath(const EnvironmentLookup& environment) {
  if (const char* chosen = environment("TARVILA_HISTORY")) {
    if (*chosen == '\0') return std::nullopt;
    return chosen;
  }
  // The XDG rules ignore a state folder given as a relative path.
  if (const char* state = environment("XDG_STATE_HOME"); state != nullptr && *state == '/') {
    return std::string(state) + std::string(kStateFolder);
  }
  if (const char* home = environment("HOME"); home != nullptr && *home != '\0') {
    return std::string(home) + "/.local/state" + std::string(kStateFolder);
  }
  return std::nullopt;
}

std::optional<HistoryFile> HistoryFile::Open(std::string path) {
  std::optional<std::vector<std::string>> lines = files::WithRightsOfTheWay(path, [&] {
                                                    return LinesOf(ReadWhole(path));
                                                  }).value_or(std::nullopt);
  if (!lines) return std::nullopt;
  return HistoryFile(std::move(path), std::move(*lines));
}

HistoryWrite HistoryFile::Add(std::string command, const std::function<bool()>& interrupted) {
  unsaved_.push_back(std::move(command));
  return files::WithRightsOfTheWay(path_, [&] { return Write(interrupted); })
      .value_or(HistoryWrite::kFailed);
}

// The file that opening the path finds, so that the system's rules on
// following links apply; locked against other runs, and read again under the
// lock so that none of their commands is lost. Taken anew where another run
// renamed a new file into its place meanwhile. Anything but a regular file
// that someone may write is left alone.
HistoryWrite HistoryFile::Write(const std::function<bool()>& interrupted) {
  if (!MakeFolders(path_) || !MakeFile(path_)) return HistoryWrite::kFailed;
  const Clock::time_point deadline = Clock::now() + kHistoryLockPatience;
  for (;;) {
    const UniqueFd target(open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!target) return HistoryWrite::kFailed;
    if (!LockBefore(target.get(), deadline, interrupted)) return HistoryWrite::kBusy;
    struct stat status {};
    if (fstat(target.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        (status.st_mode & kAnyoneMayWrite) == 0) {
      return HistoryWrite::kFailed;
    }
    if (!StillNamed(path_, status)) {
      if (Clock::now() >= deadline) return HistoryWrite::kBusy;
      continue;
    }
    std::vector<std::string> lines = LinesOf(ReadRest(target.get())).value_or(lines_);
    lines.insert(lines.end(), unsaved_.begin(), unsaved_.end());
    if (lines.size() > kHistoryFileLines) {
      lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(kHistoryFileLines));
    }
    std::string bytes;
    for (const std::string& line : lines) bytes += line + '\n';
    if (!Replace(path_, target.get(), status, bytes)) return HistoryWrite::kFailed;
    lines_ = std::move(lines);
    unsaved_.clear();
    return HistoryWrite::kWritten;
  }
}

}  // namespace tarvila::terminal
