#include "e2e/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "e2e/program_under_test.h"

namespace tarvila::e2e {

namespace {

struct Pipe {
  int read_end = -1;
  int write_end = -1;
};

Pipe MakePipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  return {fds[0], fds[1]};
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

bool BecomeUser(const RunOptions::User& user) {
  const std::vector<gid_t> groups(user.groups.begin(), user.groups.end());
  return setgroups(groups.size(), groups.data()) == 0 &&
         setresgid(user.gid, user.gid, user.gid) == 0 &&
         setresuid(user.uid, user.uid, user.uid) == 0;
}

[[noreturn]] void StartChild(const RunOptions& options, const std::string& directory, Pipe& in,
                             Pipe& out, Pipe& err) {
  if (options.as_user && !BecomeUser(*options.as_user)) _exit(126);
  if (chdir(directory.c_str()) != 0) _exit(126);
  int input = in.read_end;
  if (options.input_path) input = open(options.input_path->c_str(), O_RDONLY);
  int output = out.write_end;
  if (options.output_path) output = open(options.output_path->c_str(), O_WRONLY);
  if (input < 0 || output < 0 || dup2(input, STDIN_FILENO) < 0 || dup2(output, STDOUT_FILENO) < 0 ||
      dup2(err.write_end, STDERR_FILENO) < 0) {
    _exit(126);
  }
  if (options.nonblocking_input && fcntl(STDIN_FILENO, F_SETFL, O_NONBLOCK) != 0) _exit(126);
  if (options.nonblocking_output && fcntl(STDOUT_FILENO, F_SETFL, O_NONBLOCK) != 0) _exit(126);
  signal(SIGPIPE, SIG_DFL);
  // A signal that dumps core would leave its core in the working directory,
  // among the files a test looks at.
  const rlimit no_core{0, 0};
  if (options.signal_on_file && setrlimit(RLIMIT_CORE, &no_core) != 0) _exit(126);
  if (options.address_space_limit) {
    const rlimit limit{*options.address_space_limit, *options.address_space_limit};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
  }
  if (options.file_size_limit) {
    const rlimit limit{*options.file_size_limit, *options.file_size_limit};
    // The signal keeps its default action, which ends the process: the
    // program must see to it that a write past the limit only fails. Windows
    // has no such signal, so wine, standing in for it, ignores it: there a
    // write past the limit fails as on a full disk.
    const auto action = Program().windows ? SIG_IGN : SIG_DFL;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0 || signal(SIGXFSZ, action) == SIG_ERR) _exit(126);
  }
  const std::vector<std::string> environment = Program().environment.value_or(options.environment);
  std::vector<char*> env;
  for (const std::string& entry : environment) env.push_back(const_cast<char*>(entry.c_str()));
  env.push_back(nullptr);
  std::vector<char*> argv;
  for (const std::string& word : Program().command) argv.push_back(const_cast<char*>(word.c_str()));
  for (const std::string& word : options.arguments) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  execvpe(argv[0], argv.data(), env.data());
  _exit(127);
}

// The peak resident set of a live process since it started its program.
long PeakResidentKilobytes(pid_t process) {
  std::ifstream status("/proc/" + std::to_string(process) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  }
  throw std::runtime_error("no VmHWM in /proc/<pid>/status");
}

// Wakes its watcher as soon as an entry appears in a directory, such as a
// save's temporary file that may be gone again a few milliseconds later, or
// as soon as a file written there is closed: looking into the directory now
// and then could miss it altogether.
class EntryWatch {
 public:
  EntryWatch(const std::string& directory, std::string prefix, bool once_written)
      : fd_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)), prefix_(std::move(prefix)) {
    const std::uint32_t events = once_written ? IN_CLOSE_WRITE : IN_CREATE | IN_MOVED_TO;
    if (fd_ < 0 || inotify_add_watch(fd_, directory.c_str(), events) < 0) {
      throw std::runtime_error("inotify failed");
    }
  }
  ~EntryWatch() { CloseFd(fd_); }
  EntryWatch(const EntryWatch&) = delete;
  EntryWatch& operator=(const EntryWatch&) = delete;

  int fd() const { return fd_; }

  // Whether an entry whose name begins with the prefix appeared since the
  // last call.
  bool Appeared() {
    alignas(inotify_event) char buffer[4096];
    bool appeared = false;
    ssize_t count;
    while ((count = read(fd_, buffer, sizeof buffer)) > 0) {
      for (const char* at = buffer; at < buffer + count;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        if (event->len > 0 && std::string_view(event->name).starts_with(prefix_)) appeared = true;
        at += sizeof(inotify_event) + event->len;
      }
    }
    return appeared;
  }

 private:
  int fd_;
  std::string prefix_;
};

// Feeds the input and collects both outputs at once, so that neither side
// can block the other on a full pipe.
void Exchange(const RunOptions& options, EntryWatch* watch, pid_t child, Pipe& in, Pipe& out,
              Pipe& err, RunResult& result) {
  const auto start = std::chrono::steady_clock::now();
  const auto timeout = start + std::chrono::seconds(options.timeout_seconds);
  const bool kill_first = options.kill_after && start + *options.kill_after < timeout;
  const auto deadline = kill_first ? start + *options.kill_after : timeout;
  const auto input_start = start + options.input_delay;
  std::size_t written = 0;
  const auto input_complete = [&] { return written == options.input.size(); };
  if (input_complete() && !options.measure_memory_at && options.input_delay.count() == 0) {
    CloseFd(in.write_end);
  }
  while (out.read_end >= 0 || err.read_end >= 0) {
    const auto now = std::chrono::steady_clock::now();
    auto left = deadline - now;
    if (left <= std::chrono::seconds(0)) {
      kill(child, SIGKILL);
      (kill_first ? result.killed : result.timed_out) = true;
      break;
    }
    const bool input_due = now >= input_start;
    if (!input_due) left = std::min<std::chrono::nanoseconds>(left, input_start - now);
    if (input_due && input_complete() && !options.measure_memory_at) CloseFd(in.write_end);
    const int pending_input = input_due && !input_complete() ? in.write_end : -1;
    const int watched = watch && !result.signal_sent ? watch->fd() : -1;
    pollfd fds[4] = {{out.read_end, POLLIN, 0},
                     {err.read_end, POLLIN, 0},
                     {pending_input, POLLOUT, 0},
                     {watched, POLLIN, 0}};
    poll(fds, 4,
         static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count()) + 1);
    if (fds[3].fd >= 0 && fds[3].revents != 0 && watch->Appeared()) {
      kill(child, options.signal_on_file->signal);
      result.signal_sent = true;
    }
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t count = read(fds[i].fd, buffer, sizeof buffer);
      if (count > 0) {
        (i == 0 ? result.output : result.error_output).append(buffer, count);
        if (i == 0 && options.close_output_after &&
            result.output.size() >= *options.close_output_after) {
          CloseFd(out.read_end);
        }
        if (i == 0 && options.measure_memory_at && input_complete() && in.write_end >= 0 &&
            result.output.ends_with(*options.measure_memory_at)) {
          result.peak_resident_kb = PeakResidentKilobytes(child);
          CloseFd(in.write_end);
        }
      } else {
        CloseFd(i == 0 ? out.read_end : err.read_end);
      }
    }
    if (fds[2].fd >= 0 && fds[2].revents != 0) {
      const ssize_t count =
          write(in.write_end, options.input.data() + written, options.input.size() - written);
      if (count > 0) written += static_cast<std::size_t>(count);
      if (count < 0 || (input_complete() && !options.measure_memory_at)) CloseFd(in.write_end);
    }
  }
  CloseFd(in.write_end);
}

RunResult RunOnce(const RunOptions& options) {
  signal(SIGPIPE, SIG_IGN);
  std::optional<ScratchDirectory> scratch;
  if (options.working_directory.empty()) scratch.emplace();
  const std::string& directory = scratch ? scratch->path() : options.working_directory;

  Program();  // learnt once, before the first fork, rather than in each child
  std::optional<EntryWatch> watch;
  if (options.signal_on_file) {
    watch.emplace(directory, options.signal_on_file->prefix, options.signal_on_file->once_written);
  }
  Pipe in = MakePipe(), out = MakePipe(), err = MakePipe();
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) StartChild(options, directory, in, out, err);
  CloseFd(in.read_end);
  CloseFd(out.write_end);
  CloseFd(err.write_end);
  if (options.close_output_early) CloseFd(out.read_end);
  fcntl(in.write_end, F_SETFL, O_NONBLOCK);

  RunResult result;
  Exchange(options, watch ? &*watch : nullptr, child, in, out, err, result);
  CloseFd(out.read_end);
  CloseFd(err.read_end);
  int status = 0;
  waitpid(child, &status, 0);
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return result;
}

// Now and then wine ends with status 1 before it has started the program,
// saying nothing, as its own messages are off. The program never ends so:
// each of its failures says why on standard error.
bool WineFailedToStart(const RunResult& result) {
  return Program().windows && result.exit_status == 1 && result.output.empty() &&
         result.error_output.empty() && !result.timed_out && !result.killed && !result.signal_sent;
}

}  // namespace

RunResult RunTarvila(const RunOptions& options) {
  RunResult result = RunOnce(options);
  for (int attempt = 2; attempt <= 3 && WineFailedToStart(result); ++attempt) {
    std::cerr << "wine ended with status 1 and said nothing: starting the program again (attempt "
              << attempt << ")\n";
    result = RunOnce(options);
  }
  return result;
}

RunResult RunUntilSignalled(RunOptions options,
                            const std::function<void(const ScratchDirectory&)>& prepare,
                            std::optional<ScratchDirectory>& folder) {
  RunResult result;
  for (int attempt = 1; attempt <= 3; ++attempt) {
    if (attempt > 1) {
      std::cerr << "the program ended before the signal reached it: running it again (attempt "
                << attempt << ")\n";
    }
    folder.emplace();
    prepare(*folder);
    options.working_directory = folder->path();
    result = RunTarvila(options);
    if (result.signal_sent && result.signal != 0) break;
  }
  return result;
}

}  // namespace tarvila::e2e
