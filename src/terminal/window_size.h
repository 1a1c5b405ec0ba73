// The size of a terminal's window, in character cells.
#pragma once

#include <cstddef>

namespace tarvila::terminal {

struct WindowSize {
  std::size_t rows = 0;
  std::size_t columns = 0;
};

}  // namespace tarvila::terminal
