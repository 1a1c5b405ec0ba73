/*
 * Picks the program to run from the environment and turns the tests' UTF-8 texts into the bytes
 * that program reads and writes. The choice is made once, at the first call of Program(), so the
 * separator and the encoding used by the conversions describe the same program. Console text gets
 * its decimal separator first, while it is still UTF-8, and is then recoded.
 */
#include "e2e/program_under_test.h"

#include <errno.h>
#include <iconv.h>

#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace tarvila::e2e {

namespace {

// The variables wine needs, taken from the tests' own environment.
constexpr const char* kWineVariables[] = {"PATH",      "HOME",   "WINEPREFIX",
                                          "WINEDEBUG", "LC_ALL", "WINEDLLOVERRIDES"};

ProgramUnderTest FindProgram() {
  ProgramUnderTest program;
  const char* windows_program = std::getenv("TARVILA_E2E_WINDOWS_PROGRAM");
  if (windows_program == nullptr || *windows_program == '\0') {
    program.command = {TARVILA_BINARY};
    return program;
  }
  program.command = {"wine", windows_program};
  program.windows = true;
  program.stream_encoding = "CP1251";
  program.decimal_separator = ',';
  program.message_line_end = "\r\n";
  program.environment.emplace();
  for (const char* name : kWineVariables) {
    if (const char* value = std::getenv(name)) {
      // Appended rather than `"=" + std::string(value)`, which g++ 12 at -O3
      // takes for an overlapping copy (-Wrestrict, GCC bug 105329).
      program.environment->push_back(std::string(name).append("=").append(value));
    }
  }
  return program;
}

std::string Recode(const std::string& text, const std::string& from, const std::string& to) {
  if (from == to) return text;
  const iconv_t converter = iconv_open(to.c_str(), from.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
  // Four output bytes for each input byte leave ample room, and the unused rest is cut off below:
  // "Тверь" is 10 bytes in UTF-8, gets 40, fills 5 in CP1251, and 35 are dropped.
  std::string output(text.size() * 4, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  char* out = output.data();
  std::size_t out_left = output.size();
  const std::size_t result = iconv(converter, &in, &in_left, &out, &out_left);
  iconv_close(converter);
  if (result == static_cast<std::size_t>(-1))
    throw std::runtime_error("a test text does not convert");
  output.resize(output.size() - out_left);
  return output;
}

// Only a point between two digits is a decimal point in the tests' texts.
std::string WithDecimalSeparator(std::string text) {
  const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  // The first and last characters cannot have a digit on both sides. With a comma "2561.50"
  // becomes "2561,50", while "1147г." and "1. " stay.
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    if (text[i] == '.' && digit(text[i - 1]) && digit(text[i + 1])) {
      text[i] = Program().decimal_separator;
    }
  }
  return text;
}

}  // namespace

const ProgramUnderTest& Program() {
  // Built on first use, so it is ready even for constants of other files that call InReport during
  // their own initialization.
  static const ProgramUnderTest program = FindProgram();
  return program;
}

std::string OnConsole(const std::string& utf8_text) {
  return Typed(WithDecimalSeparator(utf8_text));
}

std::string Typed(const std::string& utf8_text) {
  return Recode(utf8_text, "UTF-8", Program().stream_encoding);
}

std::string InReport(const std::string& report) {
  return WithDecimalSeparator(report);
}

}  // namespace tarvila::e2e
