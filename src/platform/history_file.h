// The command lines typed on a terminal, kept in a file between runs. The
// file holds one command a line in the console's encoding, the newest last.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarvila::platform {

// The file keeps at most this many commands; older ones fall off.
inline constexpr std::size_t kHistoryFileLines = 1000;

// Looks a variable of the environment up; null when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// Where the history lasts: $TARVILA_HISTORY, else
// $XDG_STATE_HOME/tarvila/history, else ~/.local/state/tarvila/history.
// None when TARVILA_HISTORY is set and empty, or when no home is known.
std::optional<std::string> HistoryFilePath(const EnvironmentLookup& environment);

class HistoryFile {
 public:
  // The history at `path`, empty when there is no file yet. None when the
  // file cannot serve: unreadable, no regular file (a folder, /dev/null), or
  // not text in the current locale. The session then keeps its history to itself.
  static std::optional<HistoryFile> Open(std::string path);

  // The commands of the file as last read or written, oldest first.
  const std::vector<std::string>& Lines() const { return lines_; }

  // Adds a command and writes the file anew: the file as it is now (another
  // run may have added to it), then every command of this run not yet
  // written. The file is saved as City.dat is: replaced whole by a rename
  // where the new file keeps everything the old one had, so two runs writing
  // at once leave one whole file or the other, else written in place; a
  // symbolic link stays one. What is no regular file is never replaced. The
  // superuser gives what it makes to the owner of the folder it makes it in.
  // A write that fails keeps the command for the next one; false then.
  bool Add(std::string command);

 private:
  explicit HistoryFile(std::string path, std::vector<std::string> lines)
      : path_(std::move(path)), lines_(std::move(lines)) {}
  bool Write(const std::vector<std::string>& lines) const;

  std::string path_;
  std::vector<std::string> lines_;    // as last read or written
  std::vector<std::string> unsaved_;  // this run's commands not yet in the file
};

}  // namespace tarvila::platform
