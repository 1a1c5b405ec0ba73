// A temporary file and the signals that end the process while it exists.
#include "files/removal_on_signal_posix.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "scratch_directory.h"

namespace tarvila::test {
namespace {

using files::CancelRemovalOnSignal;
using files::RemoveOnDeadlySignal;

enum class Before { kDefault, kIgnored, kCaught, kCancelled };

extern "C" void NoteSignal(int) {}

// In a child: sets the signal's handling, arranges the file's removal,
// raises the signal, and exits 0 if it is still alive and the handling is
// the one set before. Returns the child's status.
int RaiseInChild(int signal, const std::string& path, Before before) {
  const pid_t child = fork();
  if (child == 0) {
    // Core dumps are no part of what is looked at.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (before == Before::kIgnored) ::signal(signal, SIG_IGN);
    if (before == Before::kCaught) ::signal(signal, NoteSignal);
    RemoveOnDeadlySignal(path);
    if (before == Before::kCancelled) CancelRemovalOnSignal();
    raise(signal);
    CancelRemovalOnSignal();
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    const auto expected = before == Before::kIgnored ? SIG_IGN : NoteSignal;
    _exit(now.sa_handler == expected ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

std::vector<int> SignalsThatEndTheProcess() {
  std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT, SIGALRM,   SIGTERM, SIGUSR1,
                              SIGUSR2, SIGXCPU, SIGPOLL, SIGVTALRM, SIGPROF, SIGPWR};
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
  return signals;
}

TEST(RemovalOnSignal, EverySignalThatEndsTheProcessTakesTheFileWithIt) {
  for (const int signal : SignalsThatEndTheProcess()) {
    SCOPED_TRACE(strsignal(signal));
    const ScratchDirectory scratch;
    const std::string path = scratch / "City.dat.tmp";
    WriteFile(path, "half");
    const int status = RaiseInChild(signal, path, Before::kDefault);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

TEST(RemovalOnSignal, OtherwiseTheFileStays) {
  struct Case {
    const char* what;
    int signal;
    Before before;
    bool ends;  // the process, by the signal
  };
  const Case cases[] = {
      // A reader gone from a pipe, and a write past ulimit -f, show as
      // failed writes: the program ignores them.
      {"ignored SIGPIPE", SIGPIPE, Before::kIgnored, false},
      {"ignored SIGXFSZ", SIGXFSZ, Before::kIgnored, false},
      {"caught SIGINT", SIGINT, Before::kCaught, false},
      {"caught real-time signal", SIGRTMIN, Before::kCaught, false},
      {"removal cancelled", SIGTERM, Before::kCancelled, true},
      // A fault of the program's own leaves its traces for examination.
      {"abort", SIGABRT, Before::kDefault, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScratchDirectory scratch;
    const std::string path = scratch / "City.dat.tmp";
    WriteFile(path, "half");
    const int status = RaiseInChild(c.signal, path, c.before);
    if (c.ends) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_TRUE(std::filesystem::exists(path));
  }
}

}  // namespace
}  // namespace tarvila::test
