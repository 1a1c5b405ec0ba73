// A list of completion candidates laid out as shells and ls lay out names:
// in columns down the rows, as many columns as the window holds, each as
// wide as the widest name and two blanks.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tarvila::terminal {

struct ShownName {
  std::string text;
  std::size_t width;  // in terminal columns
};

// The rows, without a line feed, for names in the order given and a window
// `window_width` columns wide. A name wider than the window gets a row of
// its own, which the terminal wraps.
std::vector<std::string> CandidateRows(const std::vector<ShownName>& names,
                                       std::size_t window_width);

}  // namespace tarvila::terminal
