#include "console/byte_builder.h"

namespace tarvila {

// Out of line: the quick writes never take this way once the buffer is large
// enough, and stay small where they are inlined.
ByteBuilder::Cursor ByteBuilder::Grown(Cursor cursor, std::size_t size) {
  const auto used = static_cast<std::size_t>(cursor.at_ - bytes_.data());
  bytes_.resize(std::max(2 * bytes_.size(), used + size));
  return Cursor(this, bytes_.data() + used, bytes_.data() + bytes_.size());
}

}  // namespace tarvila
