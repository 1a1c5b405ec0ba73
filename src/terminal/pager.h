// The user's pager, which shows a listing too long for the terminal's window
// a screen at a time, and the window it is shown in. Which listing goes
// through it is decided above (console/paged_output.h); here the program is
// chosen, started on a pipe and waited for.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/window_size.h"

namespace tarvila::terminal {

// The pager the environment asks for.
struct PagerChoice {
  enum class Kind {
    kOff,      // TARVILA_PAGER set and empty: listings are written as they come
    kCommand,  // a command line of the user's, run as the system's shell runs it
    kDefault,  // the system's own pagers, the first that starts
  };
  Kind kind = Kind::kDefault;
  std::string command;  // kCommand's, in the console's encoding
};

// TARVILA_PAGER, else PAGER, else the default; values as the environment
// holds them, none where a variable is not set. A value of blanks alone is
// empty. An empty PAGER counts as unset: only the program's own variable
// turns paging off.
PagerChoice ChoosePager(const std::optional<std::string>& tarvila_pager,
                        const std::optional<std::string>& pager);

// One run of a pager, reading the listing from a pipe; the terminal is the
// pager's until it quits.
class PagerProcess {
 public:
  // Waits for a pager that Finish has not waited for, without a word.
  virtual ~PagerProcess() = default;

  // Hands the bytes to the pager: 0, or the native code of the failure,
  // a closed pipe (IsClosedPipeError) once the pager has quit.
  virtual int Write(const char* bytes, std::size_t size) = 0;
  // How many bytes the pipe holds before the pager must have read any.
  virtual std::size_t PipeCapacity() const = 0;
  // Ends the listing and waits until the pager has quit. False when it never
  // ran: the system could not find or run its program (a shell's status 127
  // or 126, cmd's 9009).
  virtual bool Finish() = 0;
};

// The terminal on which standard output and input meet the user: its window
// and the pager the user chose.
class PagingTerminal {
 public:
  virtual ~PagingTerminal() = default;
  // The window's size now (the user may resize it between listings); none
  // where the system does not say.
  virtual std::optional<WindowSize> Window() const = 0;
  // Starts the chosen pager; null when none could be started at all. While
  // it runs, the interrupt and quit keys are the pager's: this program
  // ignores them until Finish.
  virtual std::unique_ptr<PagerProcess> StartPager() = 0;
};

// The system's terminal of standard output, with the pager the environment
// chooses (ChoosePager): on POSIX a command is run by /bin/sh, and the
// default is less (quitting on one screen, keeping colours and the screen,
// and quitting on the interrupt key: -FRXK), else more; on Windows a command
// is run by cmd, and the default is more. The listing reaches the pager in
// `console_encoding`. Null when the user turned paging off.
std::unique_ptr<PagingTerminal> OpenPagingTerminal(std::string_view console_encoding);

// The columns that `text`, a line without its line end, takes on the
// terminal.
std::size_t ColumnsOnScreen(std::u16string_view text);

}  // namespace tarvila::terminal
