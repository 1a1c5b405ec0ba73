#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cwchar>
#include <utility>
#include <vector>

#include "platform/descriptors_posix.h"
#include "platform/encoding.h"
#include "platform/unique_fd_posix.h"
#include "terminal/pager.h"
#include "terminal/window_size_posix.h"

extern char** environ;

namespace tarvila::terminal {

namespace {

// As the user's shell would run the command, and as other programs run a
// PAGER: so that it may hold options, quotes and pipes.
constexpr const char* kShell = "/bin/sh";

// Without a choice, the first of these that starts. less is told to quit
// at once where the listing fits one screen after all (a window may have
// grown meanwhile), to pass colour sequences on, to leave the listing on the
// screen when it quits, and to quit on the interrupt key, which otherwise
// only stops a search: Ctrl+C must bring the user back to the prompt.
constexpr std::array<const char*, 3> kLess = {"less", "-FRXK", nullptr};
constexpr std::array<const char*, 2> kMore = {"more", nullptr};

// What a shell's status says of a command it could not run: 127 not found,
// 126 found but not executable.
constexpr int kCommandNotFound = 127;
constexpr int kCommandNotExecutable = 126;

// Linux's pipes hold this much unless told otherwise.
constexpr std::size_t kUsualPipeCapacity = 64 * 1024;

// The environment the pager runs in: the program's own, and for a less that
// the user has not given options of their own, the default's, so that a
// PAGER=less behaves as the default does. Where the console speaks UTF-8,
// less is told so unless the user told it otherwise: in the C locale, where
// the program speaks UTF-8 all the same, it would show the letters as codes.
std::vector<std::string> PagerEnvironment(std::string_view console_encoding) {
  std::vector<std::string> variables;
  for (char** variable = environ; variable != nullptr && *variable != nullptr; ++variable) {
    variables.emplace_back(*variable);
  }
  if (getenv("LESS") == nullptr) variables.emplace_back("LESS=FRXK");
  if (getenv("LESSCHARSET") == nullptr && platform::SameEncoding(console_encoding, "UTF-8")) {
    variables.emplace_back("LESSCHARSET=utf-8");
  }
  return variables;
}

std::optional<std::string> Variable(const char* name) {
  const char* value = getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// The interrupt and quit keys reach every process of the terminal's
// foreground group, the pager and this program alike; while the pager runs
// they are meant for it alone. A closed pipe then means that the user quit
// the pager, never a reason to end.
class KeysLeftToThePager {
 public:
  KeysLeftToThePager() {
    Ignore(SIGINT, interrupt_);
    Ignore(SIGQUIT, quit_);
    Ignore(SIGPIPE, pipe_);
  }
  ~KeysLeftToThePager() {
    sigaction(SIGINT, &interrupt_, nullptr);
    sigaction(SIGQUIT, &quit_, nullptr);
    sigaction(SIGPIPE, &pipe_, nullptr);
  }
  KeysLeftToThePager(const KeysLeftToThePager&) = delete;
  KeysLeftToThePager& operator=(const KeysLeftToThePager&) = delete;

  // What the pager is to get back as the system's default: the signals
  // ignored here that this program had not been told to ignore.
  sigset_t ToDefault() const {
    sigset_t signals;
    sigemptyset(&signals);
    // The program ignores broken pipes of its own accord; a pipeline in the
    // pager's command needs them.
    sigaddset(&signals, SIGPIPE);
    if (interrupt_.sa_handler != SIG_IGN) sigaddset(&signals, SIGINT);
    if (quit_.sa_handler != SIG_IGN) sigaddset(&signals, SIGQUIT);
    return signals;
  }

 private:
  static void Ignore(int signal, struct sigaction& previous) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(signal, &ignore, &previous);
  }

  struct sigaction interrupt_ {};
  struct sigaction quit_ {};
  struct sigaction pipe_ {};
};

class SpawnedPager final : public PagerProcess {
 public:
  // Starts `argv` (found on PATH where `search_path`) with the listing's pipe
  // as its standard input; Started tells whether it did.
  SpawnedPager(const char* const argv[], const std::vector<std::string>& environment,
               bool search_path);
  ~SpawnedPager() override { Finish(); }
  SpawnedPager(const SpawnedPager&) = delete;
  SpawnedPager& operator=(const SpawnedPager&) = delete;

  bool Started() const { return pid_ > 0; }

  int Write(const char* bytes, std::size_t size) override {
    return platform::WriteAll(pipe_.get(), bytes, size);
  }
  std::size_t PipeCapacity() const override;
  bool Finish() override;

 private:
  std::optional<KeysLeftToThePager> keys_;
  platform::UniqueFd pipe_;  // the listing's end
  pid_t pid_ = -1;
  std::optional<bool> ran_;
};

// The pipe's ends are closed on exec: the pager gets the reading end as its
// standard input only, and no end of it stays open in the pager, which would
// then never see the listing end. Every descriptor the program opens itself
// is closed on exec as well, so the pager sees no database or history file.
SpawnedPager::SpawnedPager(const char* const argv[], const std::vector<std::string>& environment,
                           bool search_path) {
  keys_.emplace();
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return;
  platform::UniqueFd reading(ends[0]);
  platform::UniqueFd writing(ends[1]);
  std::vector<char*> variables;
  for (const std::string& variable : environment) {
    variables.push_back(const_cast<char*>(variable.c_str()));
  }
  variables.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, reading.get(), STDIN_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  const sigset_t to_default = keys_->ToDefault();
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &to_default);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  char* const* arguments = const_cast<char* const*>(argv);
  const int error =
      search_path ? posix_spawnp(&pid, argv[0], &actions, &attributes, arguments, variables.data())
                  : posix_spawn(&pid, argv[0], &actions, &attributes, arguments, variables.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // The reading end is the pager's alone from here, and goes with the
  // constructor; so does the writing end where no pager started.
  if (error != 0) {
    keys_.reset();
    return;
  }
  pipe_ = std::move(writing);
  pid_ = pid;
}

std::size_t SpawnedPager::PipeCapacity() const {
#ifdef F_GETPIPE_SZ
  const int capacity = fcntl(pipe_.get(), F_GETPIPE_SZ);
  if (capacity > 0) return static_cast<std::size_t>(capacity);
#endif
  return kUsualPipeCapacity;
}

bool SpawnedPager::Finish() {
  if (ran_) return *ran_;
  if (!Started()) return *(ran_ = false);
  // The pager sees the listing end, and may then end itself.
  pipe_.Reset();
  int status = 0;
  pid_t waited = -1;
  do {
    waited = waitpid(pid_, &status, 0);
  } while (waited < 0 && errno == EINTR);
  keys_.reset();
  // A pager that someone else has waited for is taken to have run.
  const bool not_run =
      waited == pid_ && WIFEXITED(status) &&
      (WEXITSTATUS(status) == kCommandNotFound || WEXITSTATUS(status) == kCommandNotExecutable);
  return *(ran_ = !not_run);
}

class SystemPagingTerminal final : public PagingTerminal {
 public:
  SystemPagingTerminal(PagerChoice choice, std::string_view console_encoding)
      : choice_(std::move(choice)), environment_(PagerEnvironment(console_encoding)) {}

  std::optional<WindowSize> Window() const override { return WindowOf(STDOUT_FILENO); }

  std::unique_ptr<PagerProcess> StartPager() override {
    switch (choice_.kind) {
      case PagerChoice::Kind::kOff:
        break;
      case PagerChoice::Kind::kCommand: {
        const char* argv[] = {kShell, "-c", choice_.command.c_str(), nullptr};
        return Started(std::make_unique<SpawnedPager>(argv, environment_, false));
      }
      case PagerChoice::Kind::kDefault:
        if (auto less = Started(std::make_unique<SpawnedPager>(kLess.data(), environment_, true))) {
          return less;
        }
        return Started(std::make_unique<SpawnedPager>(kMore.data(), environment_, true));
    }
    return nullptr;
  }

 private:
  static std::unique_ptr<PagerProcess> Started(std::unique_ptr<SpawnedPager> pager) {
    if (!pager->Started()) return nullptr;
    return pager;
  }

  PagerChoice choice_;
  std::vector<std::string> environment_;
};

}  // namespace

std::unique_ptr<PagingTerminal> OpenPagingTerminal(std::string_view console_encoding) {
  PagerChoice choice = ChoosePager(Variable("TARVILA_PAGER"), Variable("PAGER"));
  if (choice.kind == PagerChoice::Kind::kOff) return nullptr;
  return std::make_unique<SystemPagingTerminal>(std::move(choice), console_encoding);
}

std::size_t ColumnsOnScreen(std::u16string_view text) {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t character = text[i];
    const bool pair = character >= 0xD800 && character < 0xDC00 && i + 1 < text.size() &&
                      text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000;
    if (pair) character = 0x10000 + ((character - 0xD800) << 10) + (text[++i] - 0xDC00);
    // A character the locale knows no width of is taken as one column, as
    // terminals mostly show it.
    const int width = wcwidth(static_cast<wchar_t>(character));
    columns += width < 0 ? 1 : static_cast<std::size_t>(width);
  }
  return columns;
}

}  // namespace tarvila::terminal
