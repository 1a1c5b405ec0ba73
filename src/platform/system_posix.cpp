#include <errno.h>
#include <langinfo.h>
#include <stdlib.h>
#include <string.h>

#include "platform/encoding.h"
#include "platform/system.h"

namespace tarvila::platform {

namespace {

// Russian files made on other systems use this code page for names, so it is
// the one 8-bit encoding on every POSIX system, whatever the locale.
constexpr const char* kAnsiEncoding = "CP1251";
constexpr const char* kDefaultConsoleEncoding = "UTF-8";

// The C locale promises only ASCII; terminals today speak UTF-8 there.
std::string ConsoleEncoding() {
  const std::string codeset = nl_langinfo(CODESET);
  if (codeset.empty() || SameEncoding(codeset, "ANSI_X3.4-1968") || !TextCodec::Supports(codeset)) {
    return kDefaultConsoleEncoding;
  }
  return codeset;
}

char16_t DecimalSeparator(const std::string& console_encoding) {
  const std::u16string radix = TextCodec(console_encoding).Decode(nl_langinfo(RADIXCHAR));
  return radix.size() == 1 ? radix.front() : u'.';
}

}  // namespace

CommandLineConventions SystemConventions() {
  return {.slash_options = false, .command_history = true, .manual_pages = true};
}

SystemFacts ReadSystemFacts() {
  SystemFacts facts;
  facts.ansi_encoding = kAnsiEncoding;
  facts.console_encoding = ConsoleEncoding();
  // Names typed on the console name files as the user's locale spells them.
  facts.file_name_encoding = facts.console_encoding;
  facts.argument_encoding = facts.console_encoding;
  facts.decimal_separator = DecimalSeparator(facts.console_encoding);
  // As the shell takes "~", and the line editor its settings and history.
  if (const char* home = getenv("HOME"); home != nullptr && *home != '\0') {
    facts.home_folder = TextCodec(facts.file_name_encoding).DecodeName(home);
  }
  return facts;
}

SystemError ClassifySystemError(int native_code) {
  switch (native_code) {
    case ENOENT:
      return SystemError::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return SystemError::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return SystemError::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
      return SystemError::kAccessDenied;
    default:
      return SystemError::kOther;
  }
}

std::u16string DescribeSystemError(int native_code) {
  // What a wait for another program's lock or reader ends with.
  if (native_code == EWOULDBLOCK) return std::u16string(kBusyFileDescription);
  // The description speaks the locale's language in its encoding.
  return TextCodec(ConsoleEncoding()).Decode(strerror(native_code));
}

}  // namespace tarvila::platform
