// Sorting coded keys with the positions they belong to: the one sort beneath
// every criterion of the "sort" command.
#pragma once

#include <cstdint>
#include <span>

#include "platform/memory.h"

namespace tarvila {

struct KeyedPosition {
  std::uint64_t key;
  std::int32_t position;
};

// Orders the entries by key, keeping equal keys in the order they came in.
// `scratch` is room the sort may use; it keeps it for the next call. The
// plain way, by comparing, is the tests' (key_sort_comparing.h).
void SortByKey(std::span<KeyedPosition> entries, platform::LargeVector<KeyedPosition>& scratch);

}  // namespace tarvila
