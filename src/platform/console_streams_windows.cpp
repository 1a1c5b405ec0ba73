#include "platform/console_streams_windows.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/console_control_windows.h"

namespace tarvila::platform {

namespace {

// Units per console call: small enough for the oldest consoles' limit on one
// write, large enough that a typed line is mostly one read.
constexpr std::size_t kUnitsPerCall = 8 * 1024;
// How long a read that Ctrl+C cut short waits for the key's handler, which
// the system starts on a thread of its own, before taking the empty read for
// what it says.
constexpr DWORD kHandlerPatience = 500;       // milliseconds
constexpr char16_t kEndOfInputKey = u'\x1A';  // Ctrl+Z

bool IsHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

// How many bytes at the end of `bytes` start a character that more bytes may
// complete.
std::size_t UnfinishedTail(std::string_view bytes) {
  const std::size_t size = bytes.size();
  for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
    const auto byte = static_cast<unsigned char>(bytes[size - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
    const std::size_t length = byte >= 0xF8   ? 1
                               : byte >= 0xF0 ? 4
                               : byte >= 0xE0 ? 3
                               : byte >= 0xC0 ? 2
                                              : 1;
    return length > back ? back : 0;
  }
  return 0;
}

int CheckedSize(std::size_t size) {
  return static_cast<int>(std::min<std::size_t>(size, INT_MAX / 4));
}

std::u16string FromUtf8(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int size = CheckedSize(bytes.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, nullptr, 0);
  std::u16string text(static_cast<std::size_t>(length), u'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, reinterpret_cast<wchar_t*>(text.data()),
                      length);
  return text;
}

std::string ToUtf8(std::u16string_view text) {
  if (text.empty()) return {};
  const int size = CheckedSize(text.size());
  const auto* units = reinterpret_cast<const wchar_t*>(text.data());
  const int length = WideCharToMultiByte(CP_UTF8, 0, units, size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, units, size, bytes.data(), length, nullptr, nullptr);
  return bytes;
}

// Writes every unit; returns 0, or the error of the call that failed. A
// surrogate pair is never split between two calls.
int WriteUnits(HANDLE console, std::u16string_view text) {
  while (!text.empty()) {
    std::size_t count = std::min(text.size(), kUnitsPerCall);
    if (count < text.size() && count > 1 && IsHighSurrogate(text[count - 1])) --count;
    DWORD written = 0;
    if (!WriteConsoleW(console, text.data(), static_cast<DWORD>(count), &written, nullptr)) {
      return static_cast<int>(GetLastError());
    }
    if (written == 0) return ERROR_WRITE_FAULT;
    text.remove_prefix(std::min<std::size_t>(written, text.size()));
  }
  return 0;
}

class ConsoleSink final : public ByteSink {
 public:
  explicit ConsoleSink(HANDLE console) : console_(console) {}

  int Write(const char* bytes, std::size_t size) override {
    return WriteUnits(console_, pieces_.Take({bytes, size}));
  }
  bool IsTerminal() const override { return true; }

 private:
  HANDLE console_;
  Utf8Pieces pieces_;
};

class ConsoleReader final : public LineEditor {
 public:
  ConsoleReader(HANDLE console, HANDLE output, ConsoleScreenUse use)
      : console_(console),
        output_(output),
        beside_output_(use == ConsoleScreenUse::kBesideOutput) {}

  LineAnswer ReadLine(const LineRequest& request) override;
  bool InterruptRequested() const override { return interrupts_.Requested(); }

 private:
  enum class Got { kText, kInterrupt, kEnd, kError };
  LineAnswer RestOfLine(std::u16string units);
  Got ReadUnits(std::u16string& units, int& error);

  HANDLE console_;
  HANDLE output_;
  bool beside_output_;
  ConsoleInterrupts interrupts_;
  Utf16Pieces pieces_;
  bool skipping_line_ = false;  // the rest of a line that ended the input
  // What ended a line before its line end, for the next request: the line
  // goes out first, as far as it came.
  std::optional<LineAnswer> after_line_;
};

LineAnswer ConsoleReader::ReadLine(const LineRequest& request) {
  if (after_line_) return *std::exchange(after_line_, std::nullopt);
  // A Ctrl+C pressed while the last command ran has had its effect, if any;
  // what was typed ahead goes with it.
  if (interrupts_.Take()) FlushConsoleInputBuffer(console_);
  // Beside the output the question may be on the screen already, shown by
  // the output's reader: the prompt goes over it from the start of the row.
  std::u16string prompt;
  if (beside_output_) prompt.push_back(u'\r');
  prompt += FromUtf8(request.prompt);
  for (;;) {
    if (output_ != nullptr) {
      if (const int error = WriteUnits(output_, prompt)) {
        return {.kind = LineAnswer::Kind::kError, .error = error};
      }
    }
    std::u16string units;
    int error = 0;
    switch (ReadUnits(units, error)) {
      case Got::kError:
        return {.kind = LineAnswer::Kind::kError, .error = error};
      case Got::kEnd:
        return {.kind = LineAnswer::Kind::kEnd};
      case Got::kInterrupt:
        interrupts_.Take();
        // The mark, and the next prompt below it.
        if (output_ != nullptr) {
          WriteUnits(output_, FromUtf8(request.texts.dropped_line_mark) + u"\r\n");
        }
        // A command line is asked for again; an answer gives its command up.
        if (request.command) continue;
        return {.kind = LineAnswer::Kind::kDropped};
      case Got::kText:
        if (units.front() != kEndOfInputKey) return RestOfLine(std::move(units));
        skipping_line_ = units.back() != u'\n';
        return {.kind = LineAnswer::Kind::kEnd};
    }
  }
}

// The line begun with `units`, up to its line end, however many reads it
// takes.
LineAnswer ConsoleReader::RestOfLine(std::u16string units) {
  std::string text = pieces_.Take(units);
  while (units.back() != u'\n') {
    int error = 0;
    const Got got = ReadUnits(units, error);
    if (got == Got::kText) {
      text += pieces_.Take(units);
      continue;
    }
    after_line_ = got == Got::kError ? LineAnswer{.kind = LineAnswer::Kind::kError, .error = error}
                                     : LineAnswer{.kind = LineAnswer::Kind::kEnd};
    if (text.empty()) return *std::exchange(after_line_, std::nullopt);
    break;
  }
  return {.kind = LineAnswer::Kind::kLine, .text = std::move(text)};
}

ConsoleReader::Got ConsoleReader::ReadUnits(std::u16string& units, int& error) {
  for (;;) {
    units.resize(kUnitsPerCall);
    DWORD count = 0;
    SetLastError(0);
    const BOOL read =
        ReadConsoleW(console_, units.data(), static_cast<DWORD>(units.size()), &count, nullptr);
    const DWORD last_error = GetLastError();
    units.resize(read ? std::min<std::size_t>(count, units.size()) : 0);
    if (!units.empty() && skipping_line_) {
      const std::size_t end = units.find(u'\n');
      units.erase(0, end == std::u16string::npos ? units.size() : end + 1);
      skipping_line_ = end == std::u16string::npos;
      if (units.empty()) continue;
    }
    if (!units.empty()) return Got::kText;
    // Ctrl+C cuts the read short, with no text; its handler runs on a thread
    // of its own and may not have noted the key yet.
    const bool aborted = last_error == ERROR_OPERATION_ABORTED;
    if (!read && !aborted) {
      error = static_cast<int>(last_error);
      return Got::kError;
    }
    if (interrupts_.Await(kHandlerPatience) || aborted) return Got::kInterrupt;
    return Got::kEnd;
  }
}

}  // namespace

std::u16string Utf8Pieces::Take(std::string_view bytes) {
  std::string whole = std::exchange(unfinished_, {});
  whole += bytes;
  const std::size_t tail = UnfinishedTail(whole);
  unfinished_ = whole.substr(whole.size() - tail);
  whole.resize(whole.size() - tail);
  return FromUtf8(whole);
}

std::string Utf16Pieces::Take(std::u16string_view units) {
  std::u16string whole = std::exchange(unfinished_, {});
  whole += units;
  if (!whole.empty() && IsHighSurrogate(whole.back())) {
    unfinished_ = whole.back();
    whole.pop_back();
  }
  return ToUtf8(whole);
}

std::unique_ptr<ByteSink> OpenConsoleSink(HANDLE console) {
  return std::make_unique<ConsoleSink>(console);
}

std::unique_ptr<LineEditor> OpenConsoleReader(HANDLE console, HANDLE output, ConsoleScreenUse use) {
  return std::make_unique<ConsoleReader>(console, output, use);
}

}  // namespace tarvila::platform
