// The process's standard streams as plain byte channels. Text conversion and
// line rules live above this layer, in the dialogue.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/system.h"

namespace tarvila::platform {

class ByteSource {
 public:
  virtual ~ByteSource() = default;

  struct ReadResult {
    std::size_t count = 0;  // 0 with error 0: the end of the input
    int error = 0;          // native error code, 0 on success
  };
  // Waits for at least one byte, the end of the input or a failure.
  virtual ReadResult Read(char* buffer, std::size_t capacity) = 0;
  // A terminal keeps accepting input after the end-of-input key; a file or a
  // pipe stays at its end.
  virtual bool IsTerminal() const = 0;

  // What a line editor is told about the next line it reads.
  struct LineRequest {
    std::string prompt;  // in the console's encoding; shown ahead of the line
    // A command line goes into the history, and Tab completes it from these
    // words (in the console's encoding). Answers get neither.
    bool command = false;
    std::vector<std::string> words;
    // The answer names a file: Tab completes the names of files and folders.
    bool file_name = false;
  };
  // A line editor draws the prompt itself, as it must know where on the
  // screen the typed text starts. Whoever writes the prompts then hands them
  // over through PrepareLine: instead of writing them where the output is the
  // terminal, and besides writing them where the output goes elsewhere and
  // the editor draws on the user's terminal.
  virtual bool DrawsPrompt() const { return false; }
  // Applies to the next Read that has to wait for a new line.
  virtual void PrepareLine(LineRequest) {}

  // True once the user has pressed the interrupt key (Ctrl+C) on a terminal
  // that keeps the session running: a listing to the terminal stops at it.
  // Cleared when the next line is read.
  virtual bool InterruptRequested() const { return false; }

  // True, once, when the last Read found nothing because the user dropped
  // an answer (not a command line) with the interrupt key on a terminal:
  // the question's command is to be given up.
  virtual bool TakeDroppedAnswer() { return false; }
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes every byte; returns 0, or the native error code of the failure.
  virtual int Write(const char* bytes, std::size_t size) = 0;
  // Text on a terminal is shown at once; elsewhere it may be collected.
  virtual bool IsTerminal() const = 0;
};

struct StandardStreams {
  std::unique_ptr<ByteSource> input;
  std::string input_encoding;
  std::unique_ptr<ByteSink> output;
  std::string output_encoding;
  // Where the input is a terminal and the output goes elsewhere (`tarvila |
  // tee log`, `tarvila > log`): that terminal, for what the program says to
  // the user alone, which is no part of the output. It speaks the input's
  // encoding. Null otherwise, and where the terminal cannot be reached.
  std::unique_ptr<ByteSink> users_terminal;
  std::unique_ptr<ByteSink> error_output;
  // A console may show standard error in another code page than the
  // redirected standard output.
  std::string error_output_encoding;
  // How the system's own tools end the lines of their messages, for texts
  // outside the dialogue (usage, a report on standard error): a line feed, or
  // CR LF on Windows. The dialogue ends every line with CR LF everywhere.
  std::u16string message_line_end;
};

// Takes over the process's standard streams. After PrepareProcess a closed
// pipe on the output shows as a write error rather than ending the process.
StandardStreams OpenStandardStreams(const SystemFacts& facts);
// The same without standard input, which is left untouched, for a run that
// only writes (the usage, the version).
StandardStreams OpenStandardOutputs(const SystemFacts& facts);

// Whether a write failed with `native_code` because the reader of the pipe
// has gone.
bool IsClosedPipeError(int native_code);
// Ends the process the way the system ends a writer whose reader has gone,
// quietly: by SIGPIPE on POSIX, which shells report as status 141.
[[noreturn]] void EndAsClosedPipeWriter();

}  // namespace tarvila::platform
