#include <windows.h>

#include "platform/code_pages_windows.h"
#include "platform/console_streams_windows.h"
#include "platform/edited_lines.h"
#include "platform/handles_windows.h"
#include "platform/streams.h"

namespace tarvila::platform {

namespace {

// A file, a pipe or another character device (NUL), read byte for byte.
class HandleSource final : public ByteSource {
 public:
  explicit HandleSource(HANDLE handle) : handle_(handle) {}

  ReadResult Read(char* buffer, std::size_t capacity) override {
    const ReadResult result = ReadSome(handle_, buffer, capacity);
    // A writer that went away has simply finished its input.
    if (result.error == ERROR_BROKEN_PIPE) return {0, 0};
    return result;
  }
  bool IsTerminal() const override { return false; }

 private:
  HANDLE handle_;
};

class HandleSink final : public ByteSink {
 public:
  explicit HandleSink(HANDLE handle) : handle_(handle) {}

  int Write(const char* bytes, std::size_t size) override { return WriteAll(handle_, bytes, size); }
  bool IsTerminal() const override { return false; }

 private:
  HANDLE handle_;
};

std::unique_ptr<ByteSink> OpenOutput(HANDLE handle) {
  if (IsConsole(handle)) return OpenConsoleSink(handle);
  return std::make_unique<HandleSink>(handle);
}

// The screen of the process's console, for a console input whose output
// goes elsewhere; null where it cannot be had. Opened once for the whole
// run, like the standard handles, and closed by the system at its end.
HANDLE ConsoleScreen() {
  UniqueHandle screen(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                  nullptr));
  if (!screen || !IsConsole(screen.get())) return nullptr;
  return screen.Release();
}

// The reader draws the questions on the console: on the output where that
// is the console, else on the console's screen beside an output that goes
// elsewhere, which also takes what the program says to the user alone.
std::unique_ptr<LineEditor> OpenConsoleInput(HANDLE input, StandardStreams& streams) {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (IsConsole(output)) return OpenConsoleReader(input, output);
  const HANDLE screen = ConsoleScreen();
  if (screen == nullptr) return OpenConsoleReader(input, nullptr);
  streams.users_terminal = OpenConsoleSink(screen);
  return OpenConsoleReader(input, screen, ConsoleScreenUse::kBesideOutput);
}

}  // namespace

// The console reads and edits its lines itself: it is the line editor.
StandardStreams OpenStandardStreams(const SystemFacts& facts) {
  StandardStreams streams = OpenStandardOutputs(facts);
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (IsConsole(input)) {
    streams.line_editor = OpenConsoleInput(input, streams);
    streams.input = std::make_unique<EditedLines>(*streams.line_editor, EditorTexts{});
  } else {
    streams.input = std::make_unique<HandleSource>(input);
  }
  streams.input_encoding = StreamEncoding(input);
  return streams;
}

StandardStreams OpenStandardOutputs(const SystemFacts&) {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  StandardStreams streams;
  streams.output = OpenOutput(output);
  streams.output_encoding = StreamEncoding(output);
  const HANDLE error_output = GetStdHandle(STD_ERROR_HANDLE);
  streams.error_output = OpenOutput(error_output);
  streams.error_output_encoding = StreamEncoding(error_output);
  streams.message_line_end = u"\r\n";
  return streams;
}

// Windows says ERROR_NO_DATA when the reader has closed its end; wine says
// ERROR_PIPE_NOT_CONNECTED.
bool IsClosedPipeError(int native_code) {
  return native_code == ERROR_NO_DATA || native_code == ERROR_PIPE_NOT_CONNECTED ||
         native_code == ERROR_BROKEN_PIPE;
}

// Windows has no SIGPIPE; the status is the one POSIX shells, Windows ports
// of them included, show for a writer ended by it, so scripts see one status
// on both systems.
void EndAsClosedPipeWriter() {
  ExitProcess(141);
}

}  // namespace tarvila::platform
