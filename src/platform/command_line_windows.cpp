/*
 * Has the system split the process's own UTF-16 command line and copies every word but the first
 * into strings the caller owns.
 */
#include <windows.h>

// Uses what windows.h defines.
#include <shellapi.h>

#include <cwchar>
#include <memory>
#include <stdexcept>

#include "platform/command_line.h"

namespace tarvila::platform {

std::vector<std::u16string> CommandLineArguments(int, char*[], const SystemFacts&) {
  int count = 0;
  // The pointers and the words they lead to share one block, freed with LocalFree when this goes
  // out of scope.
  const std::unique_ptr<wchar_t*, decltype(&LocalFree)> words(
      CommandLineToArgvW(GetCommandLineW(), &count), &LocalFree);
  if (!words) throw std::runtime_error("cannot read the command line");
  std::vector<std::u16string> arguments;
  // The first word is the program's own name.
  for (int i = 1; i < count; ++i) {
    const wchar_t* word = words.get()[i];
    arguments.emplace_back(reinterpret_cast<const char16_t*>(word), std::wcslen(word));
  }
  return arguments;
}

}  // namespace tarvila::platform
