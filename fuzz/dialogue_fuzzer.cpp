// Runs whole sessions of arbitrary input bytes in-process, in a directory of
// their own: the session never crashes or hangs, every line it writes ends
// with CR LF, and it stops only at "exit", at a reported error or at the end
// of its input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "console/dialogue.h"
#include "files/files.h"
#include "memory_streams.h"
#include "scratch_directory.h"
#include "session/tarvila.h"

namespace {

using tarvila::test::MemorySink;
using tarvila::test::MemorySource;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// The input with every "/" made "_": names typed for "export" then stay
// inside the session's directory, whatever the fuzzer makes up.
std::string ConfinedInput(const std::uint8_t* data, std::size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  for (char& c : input) {
    if (c == '/') c = '_';
  }
  return input;
}

// Each session runs in an empty directory of its own, so no run depends on
// another. libFuzzer itself keeps working in the directory it started in,
// where the paths it was given are.
class SessionDirectory {
 public:
  SessionDirectory() : previous_(std::filesystem::current_path()) {
    static const tarvila::test::ScratchDirectory scratch;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
      std::filesystem::remove_all(entry.path());
    }
    std::filesystem::current_path(scratch.path());
  }
  ~SessionDirectory() { std::filesystem::current_path(previous_); }
  SessionDirectory(const SessionDirectory&) = delete;
  SessionDirectory& operator=(const SessionDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

// A source that remembers whether the session read up to its end.
class WatchedSource final : public tarvila::platform::ByteSource {
 public:
  explicit WatchedSource(std::string input) : source_({std::move(input)}) {}
  ReadResult Read(char* buffer, std::size_t capacity) override {
    const ReadResult result = source_.Read(buffer, capacity);
    if (result.count == 0 && result.error == 0) end_reached_ = true;
    return result;
  }
  bool IsTerminal() const override { return false; }
  bool end_reached() const { return end_reached_; }

 private:
  MemorySource source_;
  bool end_reached_ = false;
};

void CheckLineEnds(std::string_view output) {
  for (std::size_t at = output.find('\n'); at != std::string_view::npos;
       at = output.find('\n', at + 1)) {
    if (at == 0 || output[at - 1] != '\r') Fail("a line not ended by CR LF");
  }
}

// The last line is a report of an error that ended the session; a question
// may stand before it on the line.
bool EndsWithReport(std::string_view output) {
  if (!output.ends_with("\r\n")) return false;
  output.remove_suffix(2);
  const std::string_view line = output.substr(output.rfind('\n') + 1);  // npos + 1 is 0
  for (const std::string_view kind :
       {"EInOutError: ", "EZeroDivide: ", "EInvalidOp: ", "EOverflow: ", "EOutOfMemory: "}) {
    if (line.find(kind) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const SessionDirectory directory;
  static const tarvila::files::SystemFileSystem files("UTF-8");
  const std::string input = ConfinedInput(data, size);
  WatchedSource source(input);
  MemorySink output;
  MemorySink error_output;
  tarvila::Dialogue dialogue(source, output, {"UTF-8", "UTF-8", "CP1251"});
  tarvila::Session session{.dialogue = dialogue, .files = files, .decimal_separator = u','};
  if (tarvila::RunSession(session, {error_output, u"\n"}) != 0) Fail("a memory sink failed");
  if (!error_output.bytes().empty()) Fail("a report on the error output");
  const std::string& written = output.bytes();
  CheckLineEnds(written);
  if (!source.end_reached() && !EndsWithReport(written) &&
      input.find("exit") == std::string::npos) {
    Fail("stopped before the end of the input");
  }
  return 0;
}
