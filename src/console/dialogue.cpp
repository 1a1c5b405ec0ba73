/*
 * Routes texts between the output and the user's own terminal, and brackets listings for the
 * pager. What is meant for the user alone goes to the ordinary output unless that is no terminal
 * and another way to the user exists. A failure to end a listing is raised by an explicit End,
 * while the destructor ignores it.
 */
#include "console/dialogue.h"

#include <utility>

#include "console/errors.h"

namespace tarvila {

// The reader's constructor already uses the writer, so writer_ must stay declared before reader_:
// members are built in declaration order.
Dialogue::Dialogue(platform::ByteSource& input, platform::ByteSink& output,
                   const Encodings& encodings, const Channels& channels)
    : input_(input),
      line_editor_(channels.line_editor),
      writer_(output, encodings.output, encodings.ansi),
      reader_(input, channels.line_editor, encodings.input, writer_),
      diagnostics_(channels.diagnostics),
      paged_output_(channels.paged_output) {
  if (channels.users_terminal != nullptr) {
    users_terminal_.emplace(*channels.users_terminal, encodings.input, encodings.ansi);
  }
}

Dialogue::Dialogue(platform::ByteSource& input, platform::ByteSink& output,
                   const Encodings& encodings)
    : Dialogue(input, output, encodings, Channels{}) {}

Dialogue::Listing::Listing(Dialogue& dialogue) : output_(dialogue.paged_output_) {
  if (output_ != nullptr) output_->BeginListing();
}

Dialogue::Listing::~Listing() {
  if (output_ != nullptr) output_->EndListing();
}

void Dialogue::Listing::End() {
  if (output_ == nullptr) return;
  // Cleared before the listing is ended, so that the destructor does not end it a second time,
  // even when the throw below unwinds.
  PagedOutput* const output = std::exchange(output_, nullptr);
  if (const int error = output->EndListing()) throw EInOutError::FromSystemError(error);
}

bool Dialogue::UserAtTerminal() const {
  return input_.IsTerminal() && (writer_.ToTerminal() || users_terminal_.has_value());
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
  if (line_editor_ != nullptr) return reader_.PromptAlone(prompt);
  users_terminal_->Write(prompt);
}

}  // namespace tarvila
