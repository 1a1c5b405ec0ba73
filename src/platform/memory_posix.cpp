#include <sys/mman.h>

#include "platform/memory.h"

namespace tarvila::platform {

namespace {

// Below one large page there is nothing to gain.
constexpr std::size_t kLargePage = 2 * 1024 * 1024;

}  // namespace

void* AllocateLargeBlock(std::size_t bytes) {
  if (bytes < kLargePage) return ::operator new(bytes);
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
  // Only advice: where the system has no large page to give, small ones serve.
  madvise(block, bytes, MADV_HUGEPAGE);
  return block;
}

void FreeLargeBlock(void* block, std::size_t bytes) noexcept {
  if (bytes < kLargePage) {
    ::operator delete(block);
  } else {
    munmap(block, bytes);
  }
}

}  // namespace tarvila::platform
