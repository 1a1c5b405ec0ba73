/*
 * Drives a program inside a detached tmux pane, so that a test can type keys and read the screen
 * back. The constructor starts a tmux server on a socket of its own. Input, resizing, captures and
 * pane queries then go through Tmux(), which starts one tmux client by way of Run() and throws
 * when that client fails. Since the program draws in its own time, tests poll with WaitFor()
 * rather than read right after typing. A wait that times out is remembered in gave_up_, which cuts
 * short the later waits of that session.
 */
#include "e2e/terminal_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace tarvila::e2e {

namespace {

constexpr auto kPatience = std::chrono::seconds(10);
constexpr auto kPollInterval = std::chrono::milliseconds(10);
constexpr const char* kSession = "tarvila";
constexpr const char* kPath = "PATH=/usr/local/bin:/usr/bin:/bin";

struct Finished {
  // Stays -1 for a child that did not exit by itself, such as one killed by a signal, so a test
  // for 0 counts it as failed.
  int status = -1;
  std::string output;
  std::string error_output;
};

// Runs a program found on PATH and waits for it. Its two outputs go to files
// rather than pipes, so that a tmux server it leaves behind cannot hold them.
Finished Run(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
             const std::string& scratch) {
  // The names are fixed, so each run in the same scratch directory overwrites the last one's
  // output; runs sharing a directory must not overlap.
  const std::string out_path = scratch + "/out", err_path = scratch + "/err";
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) {
      _exit(126);
    }
    // The pointers borrow the strings' own buffers, which live until exec replaces the process.
    // Both arrays must end in a null pointer.
    std::vector<char*> argv, envp;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    execvpe(argv[0], argv.data(), envp.data());
    // Reached only when exec fails. _exit skips the exit handlers and stdio buffers copied from
    // the test process.
    _exit(127);
  }
  int status = 0;
  // A signal may interrupt the wait before the child has ended, so it is taken up again.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  Finished finished;
  finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  finished.output = test::ReadFile(out_path).value_or("");
  finished.error_output = test::ReadFile(err_path).value_or("");
  return finished;
}

// A single quote cannot stand inside single quotes, so each one closes the quoting, adds an
// escaped quote and reopens it: it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Describe(const Screen& screen) {
  std::string text = "screen:\n";
  for (const std::string& row : screen) text += "|" + row + "\n";
  return text;
}

}  // namespace

bool TerminalSession::Available() {
  test::ScratchDirectory scratch;
  return Run({"tmux", "-V"}, {kPath}, scratch.path()).status == 0;
}

TerminalSession::TerminalSession(const TerminalOptions& options) {
  environment_ = options.environment;
  environment_.push_back(kPath);
  environment_.push_back("SHELL=/bin/sh");
  environment_.push_back("HOME=" + work_.path());
  // The server's socket lives in a directory of this test alone.
  environment_.push_back("TMUX_TMPDIR=" + socket_.path());
  // The pane stays when the program ends, so that its last screen can be read.
  test::WriteFile(socket_ / "tmux.conf",
                  "set -g remain-on-exit on\nset -g status off\nset -g history-limit 20000\n");
  // With exec the program takes the shell's place in the pane. A command from the options is
  // passed on unquoted, so it may hold shell syntax such as a pipe.
  const std::string command =
      options.command.empty() ? "exec " + ShellQuoted(TARVILA_BINARY) : options.command;
  // Needs the finished environment_ and the configuration file, as this call starts the server.
  Tmux({"new-session", "-d", "-s", kSession, "-x", std::to_string(options.width), "-y",
        std::to_string(options.height), "-c", work_.path(), command});
}

TerminalSession::~TerminalSession() {
  try {
    // Calls Run() and not Tmux(), so a non-zero status is ignored; an exception leaving a
    // destructor would end the test process.
    Run({"tmux", "-L", "test", "kill-server"}, environment_, socket_.path());
  } catch (const std::exception&) {
    // The server ends with its last session anyway.
  }
}

std::string TerminalSession::Tmux(std::vector<std::string> arguments) const {
  arguments.insert(arguments.begin(), {"tmux", "-u", "-L", "test", "-f", socket_ / "tmux.conf"});
  const Finished finished = Run(arguments, environment_, socket_.path());
  if (finished.status != 0) {
    // Six arguments were put in front, so index 6 is the caller's first, the tmux command's name.
    throw std::runtime_error("tmux " + arguments[6] + " failed: " + finished.error_output);
  }
  return finished.output;
}

void TerminalSession::Type(std::string_view text) {
  // With -l the text is sent as characters: "Enter" arrives as five letters, while Press() would
  // send the key.
  Tmux({"send-keys", "-t", kSession, "-l", std::string(text)});
}

void TerminalSession::Paste(std::string_view text) {
  const std::string pasted = socket_ / "pasted";
  test::WriteFile(pasted, std::string(text));
  Tmux({"load-buffer", pasted});
  // -d deletes the buffer once it is pasted.
  Tmux({"paste-buffer", "-d", "-t", kSession});
}

void TerminalSession::Press(const std::vector<std::string>& keys) {
  std::vector<std::string> arguments = {"send-keys", "-t", kSession};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  Tmux(arguments);
}

void TerminalSession::Resize(int width, int height) {
  Tmux(
      {"resize-window", "-t", kSession, "-x", std::to_string(width), "-y", std::to_string(height)});
}

Screen TerminalSession::Capture() const {
  return CapturedRows({"capture-pane", "-p", "-t", kSession});
}

Screen TerminalSession::CaptureWithHistory() const {
  return CapturedRows({"capture-pane", "-p", "-S", "-", "-t", kSession});
}

Screen TerminalSession::CapturedRows(const std::vector<std::string>& capture) const {
  std::istringstream rows(Tmux(capture));
  Screen screen;
  for (std::string row; std::getline(rows, row);) {
    // For a row of spaces alone find_last_not_of gives npos, and adding 1 wraps it to 0, so the
    // whole row is erased.
    row.erase(row.find_last_not_of(' ') + 1);
    screen.push_back(row);
  }
  while (!screen.empty() && screen.back().empty()) screen.pop_back();
  return screen;
}

// Checks the screen at least once, even after an earlier time-out. The screen returned may not
// satisfy the condition, so callers must check its size before indexing.
Screen TerminalSession::WaitFor(const std::function<bool(const Screen&)>& done,
                                std::string_view what) const {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    Screen screen = Capture();
    if (done(screen)) return screen;
    // After one time-out the rest of the test would only wait in vain.
    if (gave_up_ || std::chrono::steady_clock::now() > deadline) {
      // Records a failure without leaving the test, and only for the first time-out.
      if (!gave_up_) ADD_FAILURE() << "gave up waiting for " << what << "\n" << Describe(screen);
      gave_up_ = true;
      return screen;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

Screen TerminalSession::WaitForLastRow(std::string_view row) const {
  return WaitFor([&](const Screen& s) { return !s.empty() && s.back() == row; },
                 "last row \"" + std::string(row) + "\"");
}

std::string TerminalSession::PaneCommand() const {
  return PaneFormat("#{pane_current_command}");
}

std::string TerminalSession::PaneTty() const {
  return PaneFormat("#{pane_tty}");
}

std::string TerminalSession::PaneTitle() const {
  return PaneFormat("#{pane_title}");
}

std::string TerminalSession::PaneFormat(const std::string& format) const {
  std::string value = Tmux({"display-message", "-p", "-t", kSession, format});
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

}  // namespace tarvila::e2e
