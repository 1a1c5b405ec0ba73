#include "console/diagnostics.h"

#include <algorithm>

#include "console/text_writer.h"

namespace tarvila {

Diagnostics::Diagnostics(platform::ByteSink& sink, std::string_view encoding,
                         std::u16string line_end)
    : sink_(sink), codec_(encoding), line_end_(std::move(line_end)) {}

void Diagnostics::Write(std::u16string_view subject, std::u16string_view reason) const {
  Write(std::u16string(subject) + u": " + std::u16string(reason));
}

void Diagnostics::Write(std::u16string_view message) const {
  std::u16string line = u"tarvila: " + std::u16string(message);
  if (sink_.IsTerminal()) std::ranges::transform(line, line.begin(), ShownOnTerminal);
  const std::string bytes = codec_.Encode(line + line_end_);
  // The explanation is a courtesy beside the fixed line already written: a
  // standard error that fails takes nothing from the dialogue.
  sink_.Write(bytes.data(), bytes.size());
}

}  // namespace tarvila
