// SortByKey's order by comparing entries: the plain way, which the tests hold
// the counting sort to and the benchmark times it against.
#pragma once

#include <algorithm>
#include <span>

#include "cities/key_sort.h"

namespace tarvila::test {

inline void SortByKeyComparing(std::span<KeyedPosition> entries) {
  std::ranges::stable_sort(entries, {}, &KeyedPosition::key);
}

}  // namespace tarvila::test
