#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/descriptors_posix.h"
#include "platform/line_editor.h"
#include "platform/streams.h"
#include "platform/users_terminal_posix.h"

namespace tarvila::platform {

namespace {

class DescriptorSource final : public ByteSource {
 public:
  explicit DescriptorSource(int fd) : fd_(fd), terminal_(isatty(fd) == 1) {}

  ReadResult Read(char* buffer, std::size_t capacity) override {
    return ReadSome(fd_, buffer, capacity);
  }
  bool IsTerminal() const override { return terminal_; }

 private:
  int fd_;
  bool terminal_;
};

class DescriptorSink final : public ByteSink {
 public:
  // An `owned` descriptor is closed with the sink.
  explicit DescriptorSink(int fd, bool owned = false)
      : fd_(fd), terminal_(isatty(fd) == 1), owned_(owned) {}
  ~DescriptorSink() override {
    if (owned_) close(fd_);
  }
  DescriptorSink(const DescriptorSink&) = delete;
  DescriptorSink& operator=(const DescriptorSink&) = delete;

  int Write(const char* bytes, std::size_t size) override { return WriteAll(fd_, bytes, size); }
  bool IsTerminal() const override { return terminal_; }

 private:
  int fd_;
  bool terminal_;
  bool owned_;
};

// A user at a terminal gets a line editor where one can be had: on the
// output where that is the terminal, else on the user's terminal beside it,
// which also takes what the program says to the user alone. Pipes and files
// are read as they are, and so is a terminal that cannot be reached.
std::unique_ptr<ByteSource> OpenStandardInput(const std::string& console_encoding,
                                              StandardStreams& streams) {
  auto plain = [] { return std::make_unique<DescriptorSource>(STDIN_FILENO); };
  if (isatty(STDIN_FILENO) != 1) return plain();
  if (isatty(STDOUT_FILENO) == 1) {
    if (auto editor = OpenLineEditor(console_encoding, STDOUT_FILENO)) return editor;
    return plain();
  }
  const int terminal = OpenTerminalOf(STDIN_FILENO);
  if (terminal < 0) return plain();
  streams.users_terminal = std::make_unique<DescriptorSink>(terminal, true);
  const int screen = fcntl(terminal, F_DUPFD_CLOEXEC, 0);
  if (screen < 0) return plain();
  if (auto editor = OpenLineEditor(console_encoding, screen)) return editor;
  return plain();
}

}  // namespace

StandardStreams OpenStandardStreams(const SystemFacts& facts) {
  StandardStreams streams = OpenStandardOutputs(facts);
  streams.input = OpenStandardInput(facts.console_encoding, streams);
  streams.input_encoding = facts.console_encoding;
  return streams;
}

StandardStreams OpenStandardOutputs(const SystemFacts& facts) {
  // A reader that went away must show as a failed write, so that the program
  // decides how to end, not the signal.
  signal(SIGPIPE, SIG_IGN);
  StandardStreams streams;
  streams.output = std::make_unique<DescriptorSink>(STDOUT_FILENO);
  streams.output_encoding = facts.console_encoding;
  streams.error_output = std::make_unique<DescriptorSink>(STDERR_FILENO);
  streams.error_output_encoding = facts.console_encoding;
  // push_back, not `= u"\n"`: g++ 12 -O3 -Wrestrict false positive (GCC bug 105329).
  streams.message_line_end.push_back(u'\n');
  return streams;
}

bool IsClosedPipeError(int native_code) {
  return native_code == EPIPE;
}

void EndAsClosedPipeWriter() {
  signal(SIGPIPE, SIG_DFL);
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  sigprocmask(SIG_UNBLOCK, &pipe_signal, nullptr);
  raise(SIGPIPE);
  // Only a parent that made the signal impossible to deliver gets here; the
  // status is still the one a shell shows for it.
  std::_Exit(128 + SIGPIPE);
}

}  // namespace tarvila::platform
