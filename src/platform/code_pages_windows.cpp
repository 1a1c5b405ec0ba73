#include "platform/code_pages_windows.h"

#include <charconv>

#include "platform/console_streams_windows.h"
#include "platform/encoding.h"
#include "platform/handles_windows.h"

namespace tarvila::platform {

namespace {

constexpr UINT kUtf8 = CP_UTF8;
constexpr UINT kIso8859Base = 28590;  // ISO-8859-n is code page 28590 + n

// The number after `prefix`, when the name is the prefix and digits only.
std::optional<UINT> NumberAfter(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix) || name.size() == prefix.size()) return std::nullopt;
  UINT number = 0;
  const char* end = name.data() + name.size();
  const auto [stop, error] = std::from_chars(name.data() + prefix.size(), end, number);
  if (error != std::errc() || stop != end) return std::nullopt;
  return number;
}

struct NamedCodePage {
  std::string_view name;  // normalized
  UINT code_page;
};

// The names other than "CP<number>" that the program and its tests use.
constexpr NamedCodePage kNamedCodePages[] = {
    {"UTF8", kUtf8}, {"UTF7", 65000}, {"KOI8R", 20866}, {"KOI8U", 21866}, {"SHIFTJIS", 932},
};

}  // namespace

std::string EncodingOfCodePage(UINT code_page) {
  return code_page == kUtf8 ? "UTF-8" : "CP" + std::to_string(code_page);
}

std::optional<UINT> CodePageOfEncoding(std::string_view encoding) {
  const std::string name = NormalizedEncodingName(encoding);
  for (const NamedCodePage& named : kNamedCodePages) {
    if (named.name == name) return named.code_page;
  }
  for (const std::string_view prefix : {"CP", "IBM"}) {
    if (const auto number = NumberAfter(name, prefix)) return number;
  }
  if (const auto part = NumberAfter(name, "ISO8859")) return kIso8859Base + *part;
  return std::nullopt;
}

std::string StreamEncoding(HANDLE stream) {
  return IsConsole(stream) ? std::string(kConsoleEncoding) : EncodingOfCodePage(GetACP());
}

}  // namespace tarvila::platform
