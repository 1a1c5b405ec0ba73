#include <windows.h>

#include "platform/code_pages_windows.h"
#include "platform/system.h"

namespace tarvila::platform {

namespace {

char16_t DecimalSeparator() {
  wchar_t separator[4] = {};
  // The count includes the terminating NUL: 2 for a one-character symbol.
  const int length = GetLocaleInfoW(GetThreadLocale(), LOCALE_SDECIMAL, separator, 4);
  return length == 2 ? static_cast<char16_t>(separator[0]) : u'.';
}

}  // namespace

SystemFacts ReadSystemFacts() {
  SystemFacts facts;
  facts.ansi_encoding = EncodingOfCodePage(GetACP());
  facts.console_encoding = StreamEncoding(GetStdHandle(STD_OUTPUT_HANDLE), GetConsoleOutputCP());
  // Files are named in UTF-16 here; no byte encoding is involved.
  facts.file_name_encoding = facts.ansi_encoding;
  facts.decimal_separator = DecimalSeparator();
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

}  // namespace tarvila::platform
