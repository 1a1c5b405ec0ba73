// Windows names its encodings by code page numbers; the rest of the program
// passes encodings around by name. These translate between the two.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace tarvila::platform {

// "UTF-8" for code page 65001, "CP<number>" for every other.
std::string EncodingOfCodePage(UINT code_page);

// The code page of an encoding name in any usual spelling ("CP1251",
// "windows-1251", "utf8", "KOI8-R", "ISO-8859-5"); empty for names that
// denote no code page.
std::optional<UINT> CodePageOfEncoding(std::string_view encoding);

// The encoding of a standard stream: UTF-8 for a console, which is read and
// written in UTF-16 and converted at the edge, whatever its code pages; the
// ANSI code page for a file, a pipe or another character device (NUL).
std::string StreamEncoding(HANDLE stream);

}  // namespace tarvila::platform
