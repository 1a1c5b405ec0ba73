#include "terminal/editor_settings.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_system_identity_posix.h"
#include "files/whole_file_posix.h"

namespace tarvila::terminal {

namespace {

// The user's own settings: $EDITRC, else ~/.editrc, as every program built on
// the library reads them. Not for a program running with another's rights.
std::optional<std::string> EditrcPath() {
  if (getuid() != geteuid() || getgid() != getegid()) return std::nullopt;
  if (const char* chosen = getenv("EDITRC")) return chosen;
  if (const char* home = getenv("HOME"); home != nullptr && *home != '\0') {
    return std::string(home) + "/.editrc";
  }
  return std::nullopt;
}

// The library copies the words of a settings line into buffers of 1024
// characters (EL_BUFSIZ) without checking their length, and a longer word
// overruns its stack. No word of a line shorter than the buffers can.
constexpr std::size_t kLongestSettingsLine = 1023;  // bytes, without the line feed

// The largest number of lines or columns a settings line may give the
// library: more than any screen shows, and a few megabytes for the library's
// two pictures of it.
constexpr long kLargestTerminalSide = 1000;
// The library keeps only this many bytes of a capability's name and value.
constexpr std::size_t kCapabilityBytes = 7;

// The lines of the user's settings file that the library can take. Only a
// regular file: the start must not wait on a pipe.
std::vector<std::string> SettingsLines(const std::string& path) {
  std::vector<std::string> lines;
  std::string bytes;
  // The settings are the user's convenience and never stop the start: a
  // file that cannot be read gives none, or those read before it failed.
  static_cast<void>(files::ReadWholeRegularFile(path, bytes));
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    if (end <= kLongestSettingsLine) lines.emplace_back(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return lines;
}

// What the library's own reading of the file does with each line, on lines
// that are safe to hand over: blank lines and comments pass, the first
// setting the library refuses ends the file.
void ApplyLines(EditLine* editor, const std::vector<std::string>& lines) {
  Tokenizer* words = tok_init(nullptr);
  if (words == nullptr) return;
  for (const std::string& line : lines) {
    const std::size_t start = line.find_first_not_of(" \t\r\f\v");
    if (start == std::string::npos || line[start] == '#') continue;
    int count = 0;
    const char** argv = nullptr;
    // A quote left open asks for more lines, which a setting never has.
    const bool whole = tok_str(words, line.c_str() + start, &count, &argv) == 0 && count > 0;
    const bool harmless =
        whole && IsHarmlessSetting(std::vector<std::string_view>(argv, argv + count));
    // A harmful setting is passed over, as a line too long is.
    const bool refused = harmless && el_parse(editor, count, argv) == -1;
    tok_reset(words);
    if (refused) break;
  }
  tok_end(words);
}

}  // namespace

bool IsHarmlessSetting(const std::vector<std::string_view>& words) {
  if (words.size() < 3) return true;
  // "program:command" applies to the programs the pattern before the colon
  // matches; it is judged as if it applied here.
  std::string_view command = words[0];
  if (const std::size_t colon = command.find(':'); colon != std::string_view::npos) {
    command.remove_prefix(colon + 1);
  }
  const std::string_view name = words[1].substr(0, kCapabilityBytes);
  if (command != "settc" || (name != "li" && name != "co")) return true;
  // Read as the library reads it. What is no number it refuses itself, and
  // it takes a size below one as its default.
  const std::string value(words[2].substr(0, kCapabilityBytes));
  char* end = nullptr;
  const long size = std::strtol(value.c_str(), &end, 10);
  return *end != '\0' || size <= kLargestTerminalSide;
}

void ApplyUserSettings(EditLine* editor) {
  if (const std::optional<std::string> editrc = EditrcPath()) {
    // Read with the rights of the home's owner, as the history is: the
    // superuser with a user's HOME reads no file of its own through a link
    // the user planted.
    ApplyLines(editor, files::WithRightsOfTheWay(*editrc, [&] {
                         return SettingsLines(*editrc);
                       }).value_or(std::vector<std::string>{}));
  }
}

}  // namespace tarvila::terminal
