/*
 * Serves an editor's lines as bytes, asking for another line only once the held one is used up.
 */
#include "platform/edited_lines.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tarvila::platform {

EditedLines::EditedLines(LineEditor& editor, EditorTexts texts)
    : editor_(editor), request_{.texts = std::move(texts)} {}

ByteSource::ReadResult EditedLines::Read(char* buffer, std::size_t capacity) {
  if (taken_ == line_.size()) {
    LineAnswer answer = editor_.ReadLine(request_);
    if (answer.kind == LineAnswer::Kind::kError) return {0, answer.error};
    // No bytes and no error mean the end; the held line stays used up, so another Read asks again.
    if (answer.kind != LineAnswer::Kind::kLine) return {0, 0};
    line_ = std::move(answer.text);
    taken_ = 0;
  }
  // With capacity 4, a 6-byte line goes out as 4 bytes, then 2.
  const std::size_t count = std::min(capacity, line_.size() - taken_);
  std::memcpy(buffer, line_.data() + taken_, count);
  taken_ += count;
  return {count, 0};
}

}  // namespace tarvila::platform
