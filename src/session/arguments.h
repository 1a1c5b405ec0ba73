// The command line. The program is driven by commands at its prompt, so the
// only arguments it knows are the two every tool answers: --help and
// --version. Anything else is refused, rather than ignored, so that nobody
// believes `tarvila City.dat` opened a file.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tarvila {

enum class Request { kSession, kHelp, kVersion, kRefusal };

// What the arguments, without the program's name, ask for.
Request ReadArguments(std::span<const std::string_view> arguments);

// The texts answering a request, every line ended with `line_end`.
std::u16string UsageText(std::u16string_view line_end);
std::u16string VersionText(std::u16string_view line_end);
std::u16string RefusalText(std::u16string_view line_end);

// The exit status for refused arguments, as tools give for a usage error.
inline constexpr int kUsageErrorStatus = 2;

}  // namespace tarvila
