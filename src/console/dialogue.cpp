/*
 * Wires the reader to the writer, which must be constructed first because the reader's constructor
 * calls it.
 */
#include "console/dialogue.h"

namespace tarvila {

Dialogue::Dialogue(platform::ByteSource& input, platform::ByteSink& output,
                   const Encodings& encodings)
    : input_(input),
      writer_(output, encodings.output, encodings.ansi),
      reader_(input, encodings.input, writer_) {}

}  // namespace tarvila
