// Unsigned integers as the program's files keep them on every system: in
// little-endian byte order, at any offset.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

namespace tarvila {

// One load of the bytes: a loop of shifts costs a million-city read more
// than a tenth of its time.
template <typename Unsigned>
Unsigned GetLittleEndian(const unsigned char* bytes) {
  std::array<unsigned char, sizeof(Unsigned)> ordered;
  std::memcpy(ordered.data(), bytes, ordered.size());
  if constexpr (std::endian::native == std::endian::big)
    std::reverse(ordered.begin(), ordered.end());
  return std::bit_cast<Unsigned>(ordered);
}

template <typename Unsigned>
void PutLittleEndian(unsigned char* bytes, Unsigned value) {
  for (std::size_t i = 0; i < sizeof(Unsigned); ++i) {
    bytes[i] = static_cast<unsigned char>(value >> (8 * i));
  }
}

}  // namespace tarvila
