// The lines that say why something failed, on standard error: beside the
// dialogue's own fixed lines, never in their place.
#pragma once

#include <string>
#include <string_view>

#include "platform/encoding.h"
#include "platform/streams.h"

namespace tarvila {

class Diagnostics {
 public:
  // Each line in `encoding`, ended with `line_end`.
  Diagnostics(platform::ByteSink& sink, std::string_view encoding, std::u16string line_end);

  // "tarvila: ", what failed, ": " and why, as one line. On a terminal,
  // control characters of either text show as "?".
  void Write(std::u16string_view subject, std::u16string_view reason) const;
  // "tarvila: " and the message, likewise.
  void Write(std::u16string_view message) const;

 private:
  platform::ByteSink& sink_;
  platform::TextCodec codec_;
  std::u16string line_end_;
};

}  // namespace tarvila
