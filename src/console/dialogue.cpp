#include "console/dialogue.h"

#include <utility>

#include "console/errors.h"

namespace tarvila {

Dialogue::Dialogue(platform::ByteSource& input, platform::ByteSink& output,
                   const Encodings& encodings)
    : input_(input),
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

}  // namespace tarvila
