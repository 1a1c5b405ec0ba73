// Facts about the user's environment that the program needs: read once at
// start and handed to whoever needs them, so nothing else asks the system.
#pragma once

#include <string>
#include <string_view>

namespace tarvila::platform {

struct SystemFacts {
  // The 8-bit encoding in which city names are held, stored and exported.
  std::string ansi_encoding;
  // The encoding of text on the standard streams.
  std::string console_encoding;
  // The encoding of file names, where the system names files with bytes.
  std::string file_name_encoding;
  // The encoding of the program's command-line arguments, where the system
  // gives them as bytes.
  std::string argument_encoding;
  // The user's home folder ($HOME; %USERPROFILE% on Windows), for the file
  // names typed with "~/" (home_folder.h); empty where none is set.
  std::u16string home_folder;
  // The user's decimal symbol, for writing real numbers.
  char16_t decimal_separator = u'.';
  // The separator of list items in the regional settings, where the system
  // has one (0 otherwise): what spreadsheets put between CSV fields.
  char16_t list_separator = 0;
};

// How the system's command-line tools behave, for the usage to match.
struct CommandLineConventions {
  bool slash_options = false;    // "/?" asks for help
  bool command_history = false;  // the line editor keeps a history file
  bool manual_pages = false;     // `man tarvila` shows the manual
};
CommandLineConventions SystemConventions();

// Reads the facts from the user's settings. Call once, after PrepareProcess
// (process.h) and before any other platform function.
SystemFacts ReadSystemFacts();

// What an operating-system error code means for the input/output messages.
enum class SystemError { kFileNotFound, kPathNotFound, kTooManyOpenFiles, kAccessDenied, kOther };
SystemError ClassifySystemError(int native_code);
// The system's own description of an error code, in the user's language;
// a file that another program keeps busy (holds locked or open, or a pipe it
// stops reading) is described in the program's own words on every system.
std::u16string DescribeSystemError(int native_code);
inline constexpr std::u16string_view kBusyFileDescription = u"файл занят другой программой";

}  // namespace tarvila::platform
