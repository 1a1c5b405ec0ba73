#include "terminal/candidate_columns.h"

#include <algorithm>

namespace tarvila::terminal {

namespace {

constexpr std::size_t kGap = 2;

}  // namespace

std::vector<std::string> CandidateRows(const std::vector<ShownName>& names,
                                       std::size_t window_width) {
  std::size_t widest = 0;
  for (const ShownName& name : names) widest = std::max(widest, name.width);
  // The last column needs no gap, and the last cell of a row stays free:
  // some terminals wrap as soon as it is written.
  const std::size_t usable = window_width > 0 ? window_width - 1 : 0;
  const std::size_t columns = std::max<std::size_t>(1, (usable + kGap) / (widest + kGap));
  const std::size_t rows = (names.size() + columns - 1) / columns;
  std::vector<std::string> shown(rows);
  for (std::size_t row = 0; row < rows; ++row) {
    for (std::size_t i = row; i < names.size(); i += rows) {
      shown[row] += names[i].text;
      if (i + rows < names.size()) shown[row].append(widest + kGap - names[i].width, ' ');
    }
  }
  return shown;
}

}  // namespace tarvila::terminal
