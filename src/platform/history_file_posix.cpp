#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

#include "platform/descriptors_posix.h"
#include "platform/history_file.h"
#include "platform/save_place_posix.h"
#include "platform/typed_text.h"

namespace tarvila::platform {

namespace {

constexpr std::string_view kStateFolder = "/tarvila/history";

// The whole file; none when it cannot be read or is no regular file (such
// as /dev/null, the usual way to keep no history). A missing file is empty.
std::optional<std::string> ReadWhole(const std::string& path) {
  // Opening a pipe waits for no writer.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno == ENOENT ? std::optional<std::string>("") : std::nullopt;
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return std::nullopt;
  }
  std::string bytes;
  char block[16 * 1024];
  for (;;) {
    const ByteSource::ReadResult read = ReadSome(fd, block, sizeof block);
    if (read.error != 0) {
      close(fd);
      return std::nullopt;
    }
    if (read.count == 0) break;
    bytes.append(block, read.count);
  }
  close(fd);
  return bytes;
}

std::optional<std::vector<std::string>> ReadLines(const std::string& path) {
  const std::optional<std::string> bytes = ReadWhole(path);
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

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// What the superuser makes in another user's folder goes to that user: root
// working with a user's HOME (sudo -E) must leave nothing in the home that
// its owner cannot use. False where it cannot be given.
bool GiveToFolderOwner(int fd, const std::string& path) {
  if (geteuid() != 0) return true;
  struct stat folder {};
  struct stat made {};
  if (stat(FolderOf(path).c_str(), &folder) != 0 || fstat(fd, &made) != 0) return false;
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
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const bool given = fd >= 0 && GiveToFolderOwner(fd, folder);
    if (fd >= 0) close(fd);
    if (!given) {
      rmdir(folder.c_str());
      return false;
    }
  }
  return true;
}

// Makes the file where there is none yet, for its owner alone, so that it is
// then saved like one that was there.
bool MakeFile(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EEXIST;
  const bool given = GiveToFolderOwner(fd, path);
  close(fd);
  if (!given) unlink(path.c_str());
  return given;
}

bool WriteFile(File& file, const std::string& bytes) {
  return file.Write(bytes.data(), bytes.size()) == 0 && file.Truncate(bytes.size()) == 0 &&
         file.Sync() == 0 && file.Close() == 0;
}

enum class RenameOutcome { kWritten, kFailed, kRefusedByPlace };

RenameOutcome ReplaceByRename(SavePlace& place, const std::string& bytes) {
  auto [file, error] = place.CreateTemporary();
  if (error == 0) {
    // Dropping the place removes the temporary file.
    if (!WriteFile(*file, bytes)) return RenameOutcome::kFailed;
    error = place.RenameOverTarget();
    if (error == 0)
      return place.SyncFolder() == 0 ? RenameOutcome::kWritten : RenameOutcome::kFailed;
  }
  place.RemoveTemporary();
  return place.RefusedByPlace(error) ? RenameOutcome::kRefusedByPlace : RenameOutcome::kFailed;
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
  std::optional<std::vector<std::string>> lines = ReadLines(path);
  if (!lines) return std::nullopt;
  return HistoryFile(std::move(path), std::move(*lines));
}

bool HistoryFile::Add(std::string command) {
  unsaved_.push_back(std::move(command));
  std::vector<std::string> lines = ReadLines(path_).value_or(lines_);
  lines.insert(lines.end(), unsaved_.begin(), unsaved_.end());
  if (lines.size() > kHistoryFileLines) {
    lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(kHistoryFileLines));
  }
  if (!Write(lines)) return false;
  lines_ = std::move(lines);
  unsaved_.clear();
  return true;
}

// Saved as City.dat is: the file that opening the path finds, so a link
// stays a link and leads to the new content; replaced by a rename where the
// new file keeps its owner and all, else written in place. Anything but a
// regular file is left alone. The steps are spelled out here, not shared
// with City.dat's save: that one lies above this layer and raises the user's
// error messages, where a history that cannot be written says nothing and
// keeps its commands for the next write.
bool HistoryFile::Write(const std::vector<std::string>& lines) const {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + '\n';
  if (!MakeFolders(path_) || !MakeFile(path_)) return false;
  const auto [place, error] = OpenSavePlace(path_);
  if (error != 0) return false;
  if (place->ByRename()) {
    const RenameOutcome outcome = ReplaceByRename(*place, bytes);
    if (outcome != RenameOutcome::kRefusedByPlace) return outcome == RenameOutcome::kWritten;
  }
  const auto [file, open_error] = place->OpenTarget();
  return open_error == 0 && WriteFile(*file, bytes);
}

}  // namespace tarvila::platform
