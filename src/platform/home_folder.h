// "~/" at the start of a file name typed at a question stands for the
// user's home folder, as it does in a shell: "~/report.txt" is report.txt
// there. Only that start: "~" alone, "~user/..." and "a/~/b" are names like
// any other, and "./~/report.txt" names a folder "~" in the current one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvila::platform {

// Whether `typed` begins with "~/".
template <typename Char>
bool StartsAtHome(std::basic_string_view<Char> typed) {
  return typed.size() >= 2 && typed[0] == Char('~') && typed[1] == Char('/');
}

// The path that `typed` names: its "~/" replaced by `home` and a slash, or
// `typed` itself where it does not begin so. None for a "~/" name where no
// home folder is known (`home` empty).
template <typename Char>
std::optional<std::basic_string<Char>> InHomeFolder(std::basic_string_view<Char> typed,
                                                    std::basic_string_view<Char> home) {
  if (!StartsAtHome(typed)) return std::basic_string<Char>(typed);
  if (home.empty()) return std::nullopt;
  std::basic_string<Char> path(home);
  // A home of "/" (or Windows' "C:\") needs no separator of its own.
  if (path.back() != Char('/') && path.back() != Char('\\')) path += Char('/');
  path += typed.substr(2);
  return path;
}

}  // namespace tarvila::platform
