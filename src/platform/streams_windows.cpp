#include <windows.h>

#include <algorithm>

#include "platform/code_pages_windows.h"
#include "platform/streams.h"

namespace tarvila::platform {

namespace {

// One call moves at most this much, as ReadFile and WriteFile count in DWORDs.
constexpr std::size_t kMostPerCall = 1 << 30;

bool IsConsole(HANDLE handle) {
  return GetFileType(handle) == FILE_TYPE_CHAR;
}

class HandleSource final : public ByteSource {
 public:
  explicit HandleSource(HANDLE handle) : handle_(handle), console_(IsConsole(handle)) {}

  ReadResult Read(char* buffer, std::size_t capacity) override {
    DWORD count = 0;
    const DWORD wanted = static_cast<DWORD>(std::min(capacity, kMostPerCall));
    if (ReadFile(handle_, buffer, wanted, &count, nullptr)) return {count, 0};
    const DWORD error = GetLastError();
    // A writer that went away has simply finished its input.
    if (error == ERROR_BROKEN_PIPE) return {0, 0};
    return {0, static_cast<int>(error)};
  }
  bool IsTerminal() const override { return console_; }

 private:
  HANDLE handle_;
  bool console_;
};

class HandleSink final : public ByteSink {
 public:
  explicit HandleSink(HANDLE handle) : handle_(handle), console_(IsConsole(handle)) {}

  int Write(const char* bytes, std::size_t size) override {
    while (size > 0) {
      DWORD count = 0;
      const DWORD wanted = static_cast<DWORD>(std::min(size, kMostPerCall));
      if (!WriteFile(handle_, bytes, wanted, &count, nullptr)) {
        return static_cast<int>(GetLastError());
      }
      bytes += count;
      size -= count;
    }
    return 0;
  }
  bool IsTerminal() const override { return console_; }

 private:
  HANDLE handle_;
  bool console_;
};

}  // namespace

// The console reads and edits its lines itself; no line editor is needed.
StandardStreams OpenStandardStreams(const SystemFacts& facts) {
  StandardStreams streams = OpenStandardOutputs(facts);
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  streams.input = std::make_unique<HandleSource>(input);
  streams.input_encoding = StreamEncoding(input, GetConsoleCP());
  return streams;
}

StandardStreams OpenStandardOutputs(const SystemFacts&) {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  StandardStreams streams;
  streams.output = std::make_unique<HandleSink>(output);
  streams.output_encoding = StreamEncoding(output, GetConsoleOutputCP());
  streams.error_output = std::make_unique<HandleSink>(GetStdHandle(STD_ERROR_HANDLE));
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
