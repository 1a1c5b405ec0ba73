#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

#include "platform/descriptors_posix.h"
#include "platform/history_file.h"
#include "platform/typed_text.h"

namespace tarvila::platform {

namespace {

constexpr std::string_view kStateFolder = "/tarvila/history";

// The whole file; none when it cannot be read. A missing file is empty.
std::optional<std::string> ReadWhole(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? std::optional<std::string>("") : std::nullopt;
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

// Makes every missing folder on the way to the file, for the user alone.
void MakeFolders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0700);
  }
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

bool HistoryFile::Write(const std::vector<std::string>& lines) const {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + '\n';
  MakeFolders(path_);
  // The temporary file is made for its owner alone (0600).
  std::string temporary = path_ + ".XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, bytes.data(), bytes.size()) == 0 && fsync(fd) == 0;
  if (close(fd) == 0 && written && rename(temporary.c_str(), path_.c_str()) == 0) return true;
  unlink(temporary.c_str());
  return false;
}

}  // namespace tarvila::platform
