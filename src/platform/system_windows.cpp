#include <windows.h>

#include <string>

#include "platform/code_pages_windows.h"
#include "platform/system.h"

namespace tarvila::platform {

namespace {

// A symbol of one character from the regional settings, or `otherwise`.
char16_t LocaleSymbol(LCTYPE which, char16_t otherwise) {
  wchar_t symbol[4] = {};
  // The count includes the terminating NUL: 2 for a one-character symbol.
  const int length = GetLocaleInfoW(GetThreadLocale(), which, symbol, 4);
  return length == 2 ? static_cast<char16_t>(symbol[0]) : otherwise;
}

// The profile folder, which Windows' own shells take "~" for.
std::u16string HomeFolder() {
  wchar_t folder[MAX_PATH];
  const DWORD size = GetEnvironmentVariableW(L"USERPROFILE", folder, MAX_PATH);
  if (size == 0 || size >= MAX_PATH) return {};
  return std::u16string(folder, folder + size);
}

}  // namespace

// The console keeps its own history in memory, and Windows has no manual
// pages.
CommandLineConventions SystemConventions() {
  return {.slash_options = true, .command_history = false, .manual_pages = false};
}

SystemFacts ReadSystemFacts() {
  SystemFacts facts;
  facts.ansi_encoding = EncodingOfCodePage(GetACP());
  facts.console_encoding = StreamEncoding(GetStdHandle(STD_OUTPUT_HANDLE));
  // Files are named in UTF-16 here; no byte encoding is involved.
  facts.file_name_encoding = facts.ansi_encoding;
  // The arguments are read in UTF-16 (CommandLineArguments); no byte
  // encoding is involved.
  facts.argument_encoding = facts.ansi_encoding;
  facts.decimal_separator = LocaleSymbol(LOCALE_SDECIMAL, u'.');
  facts.list_separator = LocaleSymbol(LOCALE_SLIST, 0);
  facts.home_folder = HomeFolder();
  return facts;
}

// The codes that have messages of their own are Windows' own numbers.
SystemError ClassifySystemError(int native_code) {
  switch (native_code) {
    case ERROR_FILE_NOT_FOUND:
      return SystemError::kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
      return SystemError::kPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES:
      return SystemError::kTooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
      return SystemError::kAccessDenied;
    default:
      return SystemError::kOther;
  }
}

std::u16string DescribeSystemError(int native_code) {
  if (native_code == ERROR_SHARING_VIOLATION || native_code == ERROR_LOCK_VIOLATION) {
    return std::u16string(kBusyFileDescription);
  }
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(native_code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::u16string description(text, text + length);
  LocalFree(text);
  // The system ends its messages with a full stop and a line end.
  while (!description.empty() && (description.back() == u'\n' || description.back() == u'\r' ||
                                  description.back() == u'.')) {
    description.pop_back();
  }
  if (description.empty()) {
    const std::string number = std::to_string(native_code);
    description = u"ошибка " + std::u16string(number.begin(), number.end());
  }
  return description;
}

}  // namespace tarvila::platform
