// Bytes built at a cursor, for output made of many small pieces. Every write
// first asks its cursor for the room it may use, then copies without further
// checks: a piece may be copied in a fixed, larger size than it has (a few
// moves where a copy of its own size is a call), and only its own size is
// kept. Where the room left is too small the buffer grows first. That a
// write keeps no more than the room it asked for, which the copies rely on,
// is asserted (the sanitizer build checks it).
//
// The builder can also collect: it keeps the bytes up to a cursor, and a
// cursor taken at their end builds on after them, so that bytes are built
// where they will be written from.
#pragma once

#include <algorithm>
#include <cassert>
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
#ifndef NDEBUG
      room_end_ = at_ + size;
#endif
      return at_;
    }
    // Keeps the next `size` bytes, written in the last Room.
    void Advance(std::size_t size) {
      assert(size <= static_cast<std::size_t>(room_end_ - at_) && "kept more than its room");
      at_ += size;
    }
    // Keeps the bytes from the cursor up to `end`, written in the last Room.
    void AdvanceTo(char* end) {
      assert(at_ <= end && end <= room_end_ && "kept more than its room");
      at_ = end;
    }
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
#ifndef NDEBUG
    // The end of the last Room, for the assertions alone: kept in every
    // build, even unread, it cost the quick way of a listing some 4%.
    char* room_end_ = at_;
#endif
  };

  explicit ByteBuilder(std::size_t capacity) : bytes_(capacity) {}

  // A cursor at the start; what earlier cursors built is dropped, and so is
  // what was kept.
  Cursor Start() {
    kept_ = 0;
    return End();
  }
  // What `cursor` has built since its Start.
  std::string_view Built(const Cursor& cursor) const {
    return {bytes_.data(), static_cast<std::size_t>(cursor.at_ - bytes_.data())};
  }

  // A cursor after the kept bytes; whatever it builds is not kept until Keep.
  Cursor End() {
    return Cursor(this, bytes_.data() + kept_, bytes_.data() + bytes_.size());
  }
  // Keeps the bytes up to `cursor`, one of this builder's since the last
  // change of what is kept.
  void Keep(const Cursor& cursor) {
    kept_ = static_cast<std::size_t>(cursor.at_ - bytes_.data());
  }
  void Append(std::string_view bytes) {
    Cursor cursor = End();
    cursor.Append(bytes);
    Keep(cursor);
  }
  std::string_view Kept() const {
    return {bytes_.data(), kept_};
  }
  // The first `count` kept bytes go, and the others move to the start.
  void Drop(std::size_t count);

 private:
  // The cursor moved to a buffer with at least `size` bytes of room at it.
  Cursor Grown(Cursor cursor, std::size_t size);

  std::vector<char> bytes_;
  std::size_t kept_ = 0;
};

}  // namespace tarvila
