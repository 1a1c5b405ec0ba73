// The real program on a terminal: a detached tmux session on a private
// socket, typed into with send-keys and read back with capture-pane.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "scratch_directory.h"

namespace tarvila::e2e {

// The rows of the pane, without trailing blanks; blank rows at the bottom
// are left out.
using Screen = std::vector<std::string>;

struct TerminalOptions {
  // The environment of the program (tmux adds TERM); PATH is always set.
  std::vector<std::string> environment = {"LC_ALL=C.UTF-8"};
  // A shell command run in the pane; the program itself when empty.
  std::string command;
  int width = 100;
  int height = 30;
};

class TerminalSession {
 public:
  // Whether tmux can be run here at all.
  static bool Available();

  explicit TerminalSession(const TerminalOptions& options = {});
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Types the text as it stands.
  void Type(std::string_view text);
  // Pastes the text as it stands, as one write to the terminal: as long as
  // it may be, where Type has a limit.
  void Paste(std::string_view text);
  // Presses keys by their tmux names: "Enter", "Left", "C-d", ...
  void Press(const std::vector<std::string>& keys);
  void Resize(int width, int height);

  Screen Capture() const;
  // The rows scrolled off the top of the pane, then the screen's.
  Screen CaptureWithHistory() const;
  // Polls the screen until `done` holds for it, for at most a few seconds;
  // on time-out the test fails with the last screen, and later waits give
  // up at once. Returns the last screen.
  Screen WaitFor(const std::function<bool(const Screen&)>& done, std::string_view what) const;
  // Waits until the bottom row of the screen is `row`.
  Screen WaitForLastRow(std::string_view row) const;
  // The name of the command running in the pane ("dash", "tarvila", ...).
  std::string PaneCommand() const;
  // The pane's terminal device ("/dev/pts/3").
  std::string PaneTty() const;
  // The title the program in the pane gave it.
  std::string PaneTitle() const;

  // Where the program runs.
  const std::string& directory() const { return work_.path(); }

 private:
  std::string Tmux(std::vector<std::string> arguments) const;
  std::string PaneFormat(const std::string& format) const;
  Screen CapturedRows(const std::vector<std::string>& capture) const;

  test::ScratchDirectory socket_;  // tmux's own files: socket and configuration
  test::ScratchDirectory work_;
  std::vector<std::string> environment_;
  mutable bool gave_up_ = false;
};

}  // namespace tarvila::e2e
