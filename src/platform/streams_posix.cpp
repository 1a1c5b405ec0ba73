#include "platform/streams_posix.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/descriptors_posix.h"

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
  explicit DescriptorSink(int fd) : fd_(fd), terminal_(isatty(fd) == 1) {}
  // Closes `owned` with the sink.
  explicit DescriptorSink(UniqueFd owned)
      : fd_(owned.get()), terminal_(isatty(fd_) == 1), owned_(std::move(owned)) {}

  int Write(const char* bytes, std::size_t size) override { return WriteAll(fd_, bytes, size); }
  bool IsTerminal() const override { return terminal_; }

 private:
  int fd_;
  bool terminal_;
  UniqueFd owned_;  // none for a standard stream, which stays open
};

}  // namespace

StandardStreams OpenStandardStreams(const SystemFacts& facts) {
  StandardStreams streams = OpenStandardOutputs(facts);
  streams.input = std::make_unique<DescriptorSource>(STDIN_FILENO);
  streams.input_encoding = facts.console_encoding;
  return streams;
}

StandardStreams OpenStandardOutputs(const SystemFacts& facts) {
  StandardStreams streams;
  streams.output = std::make_unique<DescriptorSink>(STDOUT_FILENO);
  streams.output_encoding = facts.console_encoding;
  streams.error_output = std::make_unique<DescriptorSink>(STDERR_FILENO);
  streams.error_output_encoding = facts.console_encoding;
  // push_back, not `= u"\n"`: g++ 12 -O3 -Wrestrict false positive (GCC bug 105329).
  streams.message_line_end.push_back(u'\n');
  return streams;
}

std::unique_ptr<ByteSink> OwnedDescriptorSink(UniqueFd fd) {
  return std::make_unique<DescriptorSink>(std::move(fd));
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
