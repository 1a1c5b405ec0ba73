// A console as a standard stream. The console holds UTF-16 text: read and
// written through its own calls it keeps every character, whatever its code
// pages (a letter the console's code page lacks would be "?" through ReadFile
// and WriteFile, and code page 65001 reads as NUL bytes on Windows 10). To
// the layers above, a console speaks UTF-8, converted at this edge; a file or
// a pipe keeps its code page.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/line_editor.h"
#include "platform/streams.h"

namespace tarvila::platform {

// The encoding a console speaks to the layers above.
inline constexpr std::string_view kConsoleEncoding = "UTF-8";

// UTF-8 handed over in pieces, as UTF-16: the start of a character that the
// next piece completes waits for it. An invalid sequence becomes U+FFFD.
class Utf8Pieces {
 public:
  std::u16string Take(std::string_view bytes);

 private:
  std::string unfinished_;
};

// UTF-16 handed over in pieces, as UTF-8: a high surrogate at the end of a
// piece waits for its pair. An unpaired surrogate becomes U+FFFD.
class Utf16Pieces {
 public:
  std::string Take(std::u16string_view units);

 private:
  std::u16string unfinished_;
};

// Writes UTF-8 to the console `console`.
std::unique_ptr<ByteSink> OpenConsoleSink(HANDLE console);

// How the reader of a console input draws on the console's screen: as the
// standard output itself, or beside a standard output that goes elsewhere,
// which gets every question too (a file, or a pipe whose reader may show it
// on the same screen).
enum class ConsoleScreenUse { kOutput, kBesideOutput };

// Reads the lines typed at the console input `console` as UTF-8: the
// console edits each line itself, with its own keys and history. Ctrl+C and
// Ctrl+Break no longer end the process while it lives: typed at a command
// line, the key drops the line and the line is asked for again; at an answer
// it drops the answer; at any other time it is noted (InterruptRequested)
// until the next line is read, and what was typed meanwhile is dropped with
// it. A line that starts with Ctrl+Z ends the input, as the system's own
// reading of a console has it. With a console screen `output` (null where
// there is none), the reader draws each question there itself, so that it
// can ask again after a dropped line.
std::unique_ptr<LineEditor> OpenConsoleReader(HANDLE console, HANDLE output,
                                              ConsoleScreenUse use = ConsoleScreenUse::kOutput);

}  // namespace tarvila::platform
