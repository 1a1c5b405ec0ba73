// Runs the real program as a child process: input bytes in, output bytes and
// exit status out, in a working directory of its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarvila::e2e {

// A fresh directory under the system's temporary folder, removed with
// everything in it when the object goes.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct RunOptions {
  std::string input;  // fed to standard input through a pipe
  // The child's whole environment; the default fixes a UTF-8 console.
  std::vector<std::string> environment = {"LC_ALL=C.UTF-8"};
  // Opened as standard input instead of the pipe.
  std::optional<std::string> input_path;
  // Opened for writing as standard output instead of the pipe.
  std::optional<std::string> output_path;
  // The reader of standard output goes away before the program starts.
  bool close_output_early = false;
  // Where the program runs; a fresh scratch directory when empty.
  std::string working_directory;
  int timeout_seconds = 60;
};

struct RunResult {
  std::string output;
  std::string error_output;
  int exit_status = -1;  // -1 when the child did not exit normally
  bool timed_out = false;
};

RunResult RunTarvila(const RunOptions& options);

}  // namespace tarvila::e2e
