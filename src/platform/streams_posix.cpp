#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include "platform/line_editor.h"
#include "platform/streams.h"

namespace tarvila::platform {

namespace {

class DescriptorSource final : public ByteSource {
 public:
  explicit DescriptorSource(int fd) : fd_(fd), terminal_(isatty(fd) == 1) {}

  ReadResult Read(char* buffer, std::size_t capacity) override {
    for (;;) {
      const ssize_t count = ::read(fd_, buffer, capacity);
      if (count >= 0) return {static_cast<std::size_t>(count), 0};
      if (errno != EINTR) return {0, errno};
    }
  }
  bool IsTerminal() const override { return terminal_; }

 private:
  int fd_;
  bool terminal_;
};

class DescriptorSink final : public ByteSink {
 public:
  explicit DescriptorSink(int fd) : fd_(fd), terminal_(isatty(fd) == 1) {}

  int Write(const char* bytes, std::size_t size) override {
    while (size > 0) {
      const ssize_t count = ::write(fd_, bytes, size);
      if (count < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      bytes += count;
      size -= static_cast<std::size_t>(count);
    }
    return 0;
  }
  bool IsTerminal() const override { return terminal_; }

 private:
  int fd_;
  bool terminal_;
};

// A user at a terminal gets a line editor where one can be had; pipes and
// files are read as they are.
std::unique_ptr<ByteSource> OpenStandardInput(const std::string& console_encoding) {
  if (isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1) {
    if (auto editor = OpenLineEditor(console_encoding)) return editor;
  }
  return std::make_unique<DescriptorSource>(STDIN_FILENO);
}

}  // namespace

StandardStreams OpenStandardStreams(const SystemFacts& facts) {
  // A reader that went away must show as a failed write, not end the process.
  signal(SIGPIPE, SIG_IGN);
  StandardStreams streams;
  streams.input = OpenStandardInput(facts.console_encoding);
  streams.input_encoding = facts.console_encoding;
  streams.output = std::make_unique<DescriptorSink>(STDOUT_FILENO);
  streams.output_encoding = facts.console_encoding;
  streams.error_output = std::make_unique<DescriptorSink>(STDERR_FILENO);
  return streams;
}

}  // namespace tarvila::platform
