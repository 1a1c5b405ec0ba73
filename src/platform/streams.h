// The process's standard streams as plain byte channels. Text conversion and
// line rules live above this layer, in the dialogue.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/line_editor.h"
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
  // Where the user types at a terminal: what reads each line there and
  // draws its question, a Windows console's own editing or, opened by the
  // entry on a POSIX terminal, the line editor (terminal/line_editing.h).
  // Null where the input is read as it comes.
  std::unique_ptr<LineEditor> line_editor;
  // Standard input as it comes; where `line_editor` reads it, the lines
  // come through the editor (edited_lines.h), and this only tells that the
  // input is a terminal.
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
