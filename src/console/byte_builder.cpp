#include "console/byte_builder.h"

#include <algorithm>

namespace tarvila {

// Out of line: the quick writes never take this way once the buffer is large
// enough, and stay small where they are inlined.
ByteBuilder::Cursor ByteBuilder::Grown(Cursor cursor, std::size_t size) {
  const auto used = static_cast<std::size_t>(cursor.at_ - bytes_.data());
  bytes_.resize(std::max(2 * bytes_.size(), used + size));
  return Cursor(this, bytes_.data() + used, bytes_.data() + bytes_.size());
}

void ByteBuilder::Drop(std::size_t count) {
  std::copy(bytes_.begin() + static_cast<std::ptrdiff_t>(count),
            bytes_.begin() + static_cast<std::ptrdiff_t>(kept_), bytes_.begin());
  kept_ -= count;
}

}  // namespace tarvila
