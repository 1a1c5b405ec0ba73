// The window of the terminal behind a descriptor, as the system tells it.
#pragma once

#include <sys/ioctl.h>

#include <optional>

#include "terminal/window_size.h"

namespace tarvila::terminal {

// None where `fd` is no terminal or its window has no size (a serial line).
inline std::optional<WindowSize> WindowOf(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return std::nullopt;
  }
  return WindowSize{.rows = size.ws_row, .columns = size.ws_col};
}

}  // namespace tarvila::terminal
