// The command line. The program is driven by commands at its prompt, so the
// only options it knows are the ones every tool answers: help and version.
// Anything else is named on standard error as unused, and the session starts
// as without it: a file dropped onto the program, or a mistyped option,
// still gets the user to the prompt, and nobody believes `tarvila City.dat`
// opened a file.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system.h"

namespace tarvila {

enum class Request { kSession, kHelp, kVersion };

struct ArgumentReading {
  Request request = Request::kSession;
  // The arguments a session does not use, in their order.
  std::vector<std::string_view> unused;
};

// What the arguments, without the program's name, ask for: the first help or
// version option decides; "--" ends the options.
ArgumentReading ReadArguments(std::span<const std::string_view> arguments,
                              const platform::CommandLineConventions& conventions);

// The texts answering a request, every line ended with `line_end`.
std::u16string UsageText(std::u16string_view line_end,
                         const platform::CommandLineConventions& conventions);
std::u16string VersionText(std::u16string_view line_end);
// What the program says, on standard error, of one unused argument.
std::u16string UnusedArgumentText(std::u16string_view argument);

}  // namespace tarvila
