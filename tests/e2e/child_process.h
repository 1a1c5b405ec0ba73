// Runs the real program as a child process: input bytes in, output bytes and
// exit status out, in a working directory of its own.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "scratch_directory.h"

namespace tarvila::e2e {

using test::ScratchDirectory;

struct RunOptions {
  std::string input;  // fed to standard input through a pipe
  // The program's arguments after its name.
  std::vector<std::string> arguments;
  // The program's end of the input pipe is non-blocking, as some parents
  // leave it, and the input is fed only this long after the start.
  bool nonblocking_input = false;
  std::chrono::milliseconds input_delay{0};
  // The program's end of the output pipe is non-blocking, as standard output
  // is on a terminal that a parent left non-blocking.
  bool nonblocking_output = false;
  // The child's whole environment; the default fixes a UTF-8 console.
  std::vector<std::string> environment = {"LC_ALL=C.UTF-8"};
  // Opened as standard input instead of the pipe.
  std::optional<std::string> input_path;
  // Opened for writing as standard output instead of the pipe.
  std::optional<std::string> output_path;
  // The reader of standard output goes away before the program starts.
  bool close_output_early = false;
  // The reader of standard output goes away once it has this many bytes.
  std::optional<std::size_t> close_output_after;
  // The largest file the program may write (ulimit -f). The signal that a
  // write beyond it raises keeps its default action, ending the process.
  std::optional<std::uint64_t> file_size_limit;
  // The most address space the program may take (ulimit -v), in bytes.
  std::optional<std::uint64_t> address_space_limit;
  // Where the program runs; a fresh scratch directory when empty.
  std::string working_directory;
  int timeout_seconds = 60;
  // When set, standard input stays open after the input until the output
  // ends with this text, that is, until the program has answered everything
  // and waits for more; its peak memory is taken then.
  std::optional<std::string> measure_memory_at;
  // The program gets `signal` as soon as an entry whose name begins with
  // `prefix` appears in its working directory, such as a save's temporary
  // file, or, with `once_written`, as soon as such a file written to is closed.
  struct SignalOnFile {
    int signal;
    std::string prefix;
    bool once_written = false;
  };
  std::optional<SignalOnFile> signal_on_file;
  // The program is killed with SIGKILL this long after it was started.
  std::optional<std::chrono::microseconds> kill_after;
  // Another user the program runs as, by number (needs root).
  struct User {
    unsigned uid;
    unsigned gid;
    std::vector<unsigned> groups;  // supplementary
  };
  std::optional<User> as_user;
};

struct RunResult {
  std::string output;
  std::string error_output;
  int exit_status = -1;  // -1 when the child did not exit normally
  int signal = 0;        // the signal that ended the child, if one did
  bool timed_out = false;
  bool killed = false;       // by kill_after
  bool signal_sent = false;  // by signal_on_file
  // The program's largest resident set up to measure_memory_at; 0 when not taken.
  long peak_resident_kb = 0;
};

RunResult RunTarvila(const RunOptions& options);

// Runs the program as RunTarvila does, in a folder that `prepare` fills
// afresh for each run, until the signal of `options.signal_on_file` ends it:
// a run that the program finished before the signal reached it shows nothing
// and is made again, saying so, up to three runs in all. `folder` is left
// holding the last run's.
RunResult RunUntilSignalled(RunOptions options,
                            const std::function<void(const ScratchDirectory&)>& prepare,
                            std::optional<ScratchDirectory>& folder);

}  // namespace tarvila::e2e
