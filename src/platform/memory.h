// Memory for large lists of cities.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace tarvila::platform {

// A block of `bytes` for data that is filled whole soon after, such as a list
// read from a file. For large blocks the system is asked to map large pages,
// which spares the process one fault for every small page it touches.
// Throws std::bad_alloc.
void* AllocateLargeBlock(std::size_t bytes);
void FreeLargeBlock(void* block, std::size_t bytes) noexcept;

// For containers whose storage can grow to many megabytes.
template <typename T>
struct LargeBlockAllocator {
  using value_type = T;

  LargeBlockAllocator() = default;
  template <typename U>
  explicit LargeBlockAllocator(const LargeBlockAllocator<U>&) {}

  T* allocate(std::size_t count) {
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(AllocateLargeBlock(count * sizeof(T)));
  }
  void deallocate(T* block, std::size_t count) noexcept {
    FreeLargeBlock(block, count * sizeof(T));
  }
  friend bool operator==(const LargeBlockAllocator&, const LargeBlockAllocator&) { return true; }
};

// A vector for the lists and the sort's work arrays, of a million entries
// and more: every small page a fresh block touches costs a fault, and on a
// virtual machine a fault costs more than filling the page.
template <typename T>
using LargeVector = std::vector<T, LargeBlockAllocator<T>>;

// The same for storage whose owner writes every byte of what it grows by
// right after, as a read of a file's records does: an element made without
// a value is left as the memory held it, instead of being written with zeros
// that are overwritten at once. Only for plain values that any bytes make.
template <typename T>
struct UnfilledLargeBlockAllocator : LargeBlockAllocator<T> {
  UnfilledLargeBlockAllocator() = default;
  template <typename U>
  explicit UnfilledLargeBlockAllocator(const UnfilledLargeBlockAllocator<U>&) {}

  template <typename U>
  void construct(U*) noexcept {
    static_assert(std::is_trivially_copyable_v<U> && std::is_trivially_destructible_v<U>);
  }
  template <typename U, typename... Arguments>
  void construct(U* at, Arguments&&... arguments) {
    std::construct_at(at, std::forward<Arguments>(arguments)...);
  }
};

}  // namespace tarvila::platform
