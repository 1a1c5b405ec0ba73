// The command lines typed on a terminal, kept in a file between runs. The
// file holds one command a line in the console's encoding, the newest last.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarvila::terminal {

// The file keeps at most this many commands; older ones fall off.
inline constexpr std::size_t kHistoryFileLines = 1000;

// How long a write waits for another program's lock on the file: the
// history must not hold the next command line up.
inline constexpr std::chrono::milliseconds kHistoryLockPatience{3000};

// Looks a variable of the environment up; null when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// Where the history lasts: $TARVILA_HISTORY, else
// $XDG_STATE_HOME/tarvila/history, else ~/.local/state/tarvila/history.
// None when TARVILA_HISTORY is set and empty, or when no home is known.
std::optional<std::string> HistoryFilePath(const EnvironmentLookup& environment);

// What became of a write of the history.
enum class HistoryWrite {
  kWritten,
  kFailed,
  // Another program held the file locked longer than kHistoryLockPatience,
  // or the wait was interrupted.
  kBusy,
};

class HistoryFile {
 public:
  // The history at `path`, empty when there is no file yet. None when the
  // file cannot serve: unreadable, no regular file (a folder, /dev/null), or
  // not text in the current locale; also where the way to it belongs to
  // another user whose rights cannot be taken for it (see Add). The session
  // then keeps its history to itself.
  static std::optional<HistoryFile> Open(std::string path);

  // The commands of the file as last read or written, oldest first.
  const std::vector<std::string>& Lines() const { return lines_; }

  // Adds a command and writes the file anew: the file as it is now, read
  // under the lock (another run may have added to it), then every command of
  // this run not yet written. The file is replaced whole by a rename where
  // the new file keeps its owner, group, permissions and attributes, so that
  // a crash leaves one whole file or the other, else written in place; a
  // symbolic link stays one. What is no regular file is never replaced.
  // Where another user owns anything on the way to the file (the superuser
  // working with a user's HOME), all of it is done with that user's rights,
  // so that no link the user planted leads where the user could not write;
  // the superuser gives what it makes to the owner of the folder it makes it
  // in. The wait for another program's lock ends after kHistoryLockPatience
  // or when `interrupted` says so. A write that fails keeps the command for
  // the next one.
  HistoryWrite Add(std::string command, const std::function<bool()>& interrupted = {});

 private:
  explicit HistoryFile(std::string path, std::vector<std::string> lines)
      : path_(std::move(path)), lines_(std::move(lines)) {}
  HistoryWrite Write(const std::function<bool()>& interrupted);

  std::string path_;
  std::vector<std::string> lines_;    // as last read or written
  std::vector<std::string> unsaved_;  // this run's commands not yet in the file
};

}  // namespace tarvila::terminal
