/*
 * These doubles replay prepared input and record what they are given. A source keeps its place as
 * a piece index plus an offset, the sink appends to one string, and the editor indexes its answers
 * by the number of requests kept. Source and sink count a call before checking the set error, so
 * failed calls count too.
 */
#include "memory_streams.h"

#include <algorithm>
#include <cstring>

namespace tarvila::test {

MemorySource MemorySource::Failing(int error) {
  MemorySource source({});
  source.error_ = error;
  return source;
}

platform::ByteSource::ReadResult MemorySource::Read(char* buffer, std::size_t capacity) {
  ++reads_;
  if (error_ != 0) return {0, error_};
  if (next_ >= pieces_.size()) return {0, 0};
  const std::string& piece = pieces_[next_];
  // A piece longer than the buffer spans several reads: 10 bytes at capacity 4 come as 4, 4 and 2.
  const std::size_t count = std::min(capacity, piece.size() - offset_);
  std::memcpy(buffer, piece.data() + offset_, count);
  offset_ += count;
  if (offset_ == piece.size()) {
    ++next_;
    offset_ = 0;
  }
  return {count, 0};
}

int MemorySink::Write(const char* bytes, std::size_t size) {
  ++writes_;
  if (error_ != 0) return error_;
  bytes_.append(bytes, size);
  return 0;
}

MemoryLineEditor::MemoryLineEditor(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    answers_.push_back(line.empty() ? platform::LineAnswer{}
                                    : platform::LineAnswer{
                                          .kind = platform::LineAnswer::Kind::kLine, .text = line});
  }
}

platform::LineAnswer MemoryLineEditor::ReadLine(const platform::LineRequest& request) {
  requests.push_back(request);
  // The current request is already counted, hence the - 1 below.
  if (requests.size() > answers_.size()) return {};
  return answers_[requests.size() - 1];
}

}  // namespace tarvila::test
