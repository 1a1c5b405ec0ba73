// A line editor's lines as a byte stream, for whoever reads the input as
// bytes rather than answer by answer.
#pragma once

#include <cstddef>
#include <string>

#include "platform/line_editor.h"
#include "platform/streams.h"

namespace tarvila::platform {

// The lines `editor` reads, as the bytes of a stream, for a reader of bytes
// (a CSV typed at the terminal): each line asked for with `texts` and no
// prompt. A dropped line ends the input, as the end-of-input key does.
class EditedLines final : public ByteSource {
 public:
  EditedLines(LineEditor& editor, EditorTexts texts);

  ReadResult Read(char* buffer, std::size_t capacity) override;
  bool IsTerminal() const override { return true; }

 private:
  LineEditor& editor_;
  LineRequest request_;
  std::string line_;       // the last line read
  std::size_t taken_ = 0;  // how much of it was read
};

}  // namespace tarvila::platform
