// In-memory stand-ins for the standard streams, so the dialogue can be tested
// without a console.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/line_editor.h"
#include "platform/streams.h"

namespace tarvila::test {

// Hands out its input in the given pieces, one piece per read. An empty piece
// is an end of input; after the last piece every read is an end of input.
class MemorySource final : public platform::ByteSource {
 public:
  explicit MemorySource(std::vector<std::string> pieces, bool terminal = false)
      : pieces_(std::move(pieces)), terminal_(terminal) {}
  // Every read fails with `error`.
  static MemorySource Failing(int error);

  ReadResult Read(char* buffer, std::size_t capacity) override;
  bool IsTerminal() const override { return terminal_; }
  int reads() const { return reads_; }

 private:
  std::vector<std::string> pieces_;
  std::size_t next_ = 0;
  std::size_t offset_ = 0;
  bool terminal_;
  int error_ = 0;
  int reads_ = 0;
};

class MemorySink final : public platform::ByteSink {
 public:
  explicit MemorySink(bool terminal = false) : terminal_(terminal) {}

  int Write(const char* bytes, std::size_t size) override;
  bool IsTerminal() const override { return terminal_; }

  // Every later write fails with `error`.
  void FailWith(int error) { error_ = error; }
  const std::string& bytes() const { return bytes_; }
  int writes() const { return writes_; }

 private:
  std::string bytes_;
  bool terminal_;
  int error_ = 0;
  int writes_ = 0;
};

// A line editor that gives its answers in turn, the end of the input after
// the last, and keeps every request it was given.
class MemoryLineEditor final : public platform::LineEditor {
 public:
  // Each line as typed, its line end included; "" is the end-of-input key.
  explicit MemoryLineEditor(const std::vector<std::string>& lines);
  explicit MemoryLineEditor(std::vector<platform::LineAnswer> answers)
      : answers_(std::move(answers)) {}

  platform::LineAnswer ReadLine(const platform::LineRequest& request) override;
  bool InterruptRequested() const override { return interrupted; }

  std::vector<platform::LineRequest> requests;
  bool interrupted = false;

 private:
  std::vector<platform::LineAnswer> answers_;
};

}  // namespace tarvila::test
