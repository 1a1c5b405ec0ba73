#include "terminal/pager.h"

namespace tarvila::terminal {

namespace {

// A command of blanks alone would run nothing and show nothing: it is taken
// for an empty one, which Windows' cmd cannot set (set X= removes X).
bool Blank(const std::string& command) {
  return command.find_first_not_of(" \t") == std::string::npos;
}

}  // namespace

PagerChoice ChoosePager(const std::optional<std::string>& tarvila_pager,
                        const std::optional<std::string>& pager) {
  if (tarvila_pager) {
    if (Blank(*tarvila_pager)) return {.kind = PagerChoice::Kind::kOff};
    return {.kind = PagerChoice::Kind::kCommand, .command = *tarvila_pager};
  }
  if (pager && !Blank(*pager)) return {.kind = PagerChoice::Kind::kCommand, .command = *pager};
  return {.kind = PagerChoice::Kind::kDefault};
}

}  // namespace tarvila::terminal
