// Bytes built at a cursor, for output made of many small pieces. Every write
// first asks its cursor for the room it may use, then copies without further
// checks: a piece may be copied in a fixed, larger size than it has (a few
// moves where a copy of its own size is a call), and only its own size is
// kept. Where the room left is too small the buffer grows first.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

namespace tarvila {

class ByteBuilder {
 public:
  // The place of the next byte, a small value that the writer keeps by
  // itself while it writes, so that the compiler can keep it in registers.
  class Cursor {
   public:
    // Where at least `size` bytes may be written; Advance then keeps what was meant.
    char* Room(std::size_t size) {
      if (static_cast<std::size_t>(end_ - at_) < size) [[unlikely]] {
        *this = builder_->Grown(*this, size);
      }
      return at_;
    }
    void Advance(std::size_t size) { at_ += size; }
    // Keeps the bytes from the cursor up to `end`, written in the last Room.
    void AdvanceTo(char* end) { at_ = end; }
    void Append(std::string_view bytes) {
      std::ranges::copy(bytes, Room(bytes.size()));
      Advance(bytes.size());
    }

   private:
    friend class ByteBuilder;
    Cursor(ByteBuilder* builder, char* at, char* end) : builder_(builder), at_(at), end_(end) {}

    ByteBuilder* builder_;
    char* at_;
    char* end_;
  };

  explicit ByteBuilder(std::size_t capacity) : bytes_(capacity) {}

  // A cursor at the start; what earlier cursors built is dropped.
  Cursor Start() { return Cursor(this, bytes_.data(), bytes_.data() + bytes_.size()); }
  // What `cursor` has built since its Start.
  std::string_view Built(const Cursor& cursor) const {
    return {bytes_.data(), static_cast<std::size_t>(cursor.at_ - bytes_.data())};
  }

 private:
  // The cursor moved to a buffer with at least `size` bytes of room at it.
  Cursor Grown(Cursor cursor, std::size_t size);

  std::vector<char> bytes_;
};

}  // namespace tarvila
