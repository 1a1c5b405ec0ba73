// Which program the end-to-end tests run, and how its console speaks: the
// native program, or the Windows program under wine when the environment
// variable TARVILA_E2E_WINDOWS_PROGRAM names its .exe (tools/windows_tests.sh).
//
// The tests write their inputs and expected outputs as the native program
// speaks with the tests' usual locale: UTF-8, "." before decimals. The
// functions below turn them into what this program reads and writes.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarvila::e2e {

struct ProgramUnderTest {
  std::vector<std::string> command;  // the program and its arguments
  bool windows = false;
  // The Windows program's console on pipes and files is the ANSI code page of
  // the Russian locale wine runs in, and its decimal symbol is ",".
  std::string stream_encoding = "UTF-8";
  char decimal_separator = '.';
  // How the system's own messages end their lines (usage, standard error).
  std::string message_line_end = "\n";
  // The program's whole environment in place of a test's own, where the
  // program's settings are fixed for all tests (wine's locale and prefix).
  std::optional<std::vector<std::string>> environment;
};

const ProgramUnderTest& Program();

// A text of the dialogue: its real numbers with the program's decimal
// separator, in the encoding of its standard streams.
std::string OnConsole(const std::string& utf8_text);
// A line the user types, in the encoding of the standard streams.
std::string Typed(const std::string& utf8_text);
// A report in the 8-bit encoding of names, its real numbers with the
// program's decimal separator.
std::string InReport(const std::string& report);

}  // namespace tarvila::e2e
