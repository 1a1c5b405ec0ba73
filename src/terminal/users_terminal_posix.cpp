#include "terminal/users_terminal_posix.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>

namespace tarvila::terminal {

namespace {

// How often the reader of the output is looked at, and how long it is given
// to pass on what it took last.
constexpr timespec kLook{.tv_sec = 0, .tv_nsec = 1'000'000};
constexpr timespec kPassingOn{.tv_sec = 0, .tv_nsec = 20'000'000};

// Whether `terminal`, opened as /dev/tty, is the terminal device `device`.
// /dev/tty is one device for every terminal; Linux tells the one it stands for.
bool IsTerminal(int terminal, dev_t device) {
  unsigned int reached = 0;
  return ioctl(terminal, TIOCGDEV, &reached) == 0 && static_cast<dev_t>(reached) == device;
}

}  // namespace

platform::UniqueFd OpenTerminalOf(int fd) {
  struct stat typed {};
  if (fstat(fd, &typed) != 0 || !S_ISCHR(typed.st_mode)) return {};
  platform::UniqueFd terminal(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
  // A user may type at another terminal than the program's own (`tarvila <
  // /dev/pts/5 > log`), from which Ctrl+C does not reach the program: that
  // input is read as it is.
  if (!terminal || !IsTerminal(terminal.get(), typed.st_rdev)) return {};
  return terminal;
}

void AwaitReaderOf(int fd, int milliseconds) {
  struct stat output {};
  if (fstat(fd, &output) != 0 || !S_ISFIFO(output.st_mode)) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (int unread = 0; ioctl(fd, FIONREAD, &unread) == 0 && unread > 0;) {
    if (std::chrono::steady_clock::now() >= deadline) return;
    nanosleep(&kLook, nullptr);
  }
  // A reader mostly takes the bytes at once and writes them out a moment
  // later; nothing tells when it has.
  nanosleep(&kPassingOn, nullptr);
}

}  // namespace tarvila::terminal
