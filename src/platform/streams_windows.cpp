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
StandardStreams OpenStandardStreams(const SystemFacts&) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  StandardStreams streams;
  streams.input = std::make_unique<HandleSource>(input);
  streams.input_encoding = StreamEncoding(input, GetConsoleCP());
  streams.output = std::make_unique<HandleSink>(output);
  streams.output_encoding = StreamEncoding(output, GetConsoleOutputCP());
  streams.error_output = std::make_unique<HandleSink>(GetStdHandle(STD_ERROR_HANDLE));
  return streams;
}

}  // namespace tarvila::platform
