#include "console/dialogue.h"

#include <utility>

#include "console/errors.h"

namespace tarvila {

Dialogue::Dialogue(platform::ByteSource& input, platform::ByteSink& output,
                   const Encodings& encodings)
    : input_(input),
      input_encoding_(encodings.input),
      writer_(output, encodings.output, encodings.ansi),
      reader_(input, encodings.input, writer_) {}

Dialogue::Listing::Listing(Dialogue& dialogue) : output_(dialogue.paged_output_) {
  if (output_ != nullptr) output_->BeginListing();
}

Dialogue::Listing::~Listing() {
  if (output_ != nullptr) output_->EndListing();
}

void Dialogue::Listing::End() {
  if (output_ == nullptr) return;
  PagedOutput* const output = std::exchange(output_, nullptr);
  if (const int error = output->EndListing()) throw EInOutError::FromSystemError(error);
}

bool Dialogue::UserAtTerminal() const {
  return input_.IsTerminal() && (writer_.ToTerminal() || users_terminal_.has_value());
}

void Dialogue::SetUsersTerminal(platform::ByteSink& terminal) {
  users_terminal_.emplace(terminal, input_encoding_, writer_.Ansi().Name());
}

void Dialogue::TellUser(std::u16string_view line) {
  if (writer_.ToTerminal() || !users_terminal_) return writer_.WriteLine(line);
  // Whatever the output's reader shows of the output belongs above the line.
  writer_.Flush();
  users_terminal_->WriteLine(line);
}

void Dialogue::PromptUserAlone(std::u16string_view prompt) {
  if (writer_.ToTerminal() || !UserAtTerminal()) return writer_.Write(prompt);
  // A line editor draws the prompt itself, on the user's terminal.
  if (input_.DrawsPrompt()) return reader_.PromptAlone(prompt);
  users_terminal_->Write(prompt);
}

}  // namespace tarvila
