/*
 * Serves scripted input and records output in memory; on both sides a nonzero error code is
 * returned before any bytes move, yet the call is still counted.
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
  const std::size_t count = std::min(capacity, piece.size() - offset_);
  std::memcpy(buffer, piece.data() + offset_, count);
  offset_ += count;
  // An empty piece matches at once: one zero-byte read, then the next piece.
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

}  // namespace tarvila::test
