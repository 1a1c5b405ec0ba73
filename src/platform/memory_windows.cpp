#include "platform/memory.h"

namespace tarvila::platform {

// Large pages need a privilege that ordinary users lack; the usual heap serves.
void* AllocateLargeBlock(std::size_t bytes) {
  return ::operator new(bytes);
}

void FreeLargeBlock(void* block, std::size_t) noexcept {
  ::operator delete(block);
}

}  // namespace tarvila::platform
