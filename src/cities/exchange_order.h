// Where the list's exchange sort leaves every city, computed in O(n log n).
//
// The sort compares neighbours j and j + 1 in passes with bounds n - 1 down
// to 1, every pass running to its end, and exchanges a pair when the first key
// is greater (ascending) or not greater (descending); a pair in which either
// key cannot be computed is never exchanged. Running it takes n(n - 1)/2
// comparisons; this computes the very same order from what those passes do:
//
// - A city without a key never moves, and nothing passes it. The list splits
//   into stretches between such cities. A stretch ending at position r sees
//   k = n - 1 - r full passes before the passes of an ordinary exchange sort
//   of its own.
// - Ascending, a stretch comes out stably sorted.
// - Descending, a stretch comes out with its keys in non-increasing order,
//   and equal keys are passed over one another each time they meet. Within
//   the group of cities with key K, in their order before the sort, let c be
//   the number of cities with a smaller key in front of a member, and P the
//   number of cities of the stretch with a smaller key. The group's order
//   follows from a queue: it starts with the members whose c is 0; for
//   p = 1 .. k + P, the front moves to the back (when there is one) and the
//   members whose c is p join at the back. The group leaves in the queue's
//   order reversed. The notes at the head of exchange_order.cpp say why.
#pragma once

#include <cstdint>
#include <span>

#include "cities/key_sort.h"
#include "platform/memory.h"

namespace tarvila {

// `keyed` holds, in order of position, the position and key of every city of
// the `count` whose key can be computed, the key coded so that comparing the
// codes as unsigned numbers compares the keys; the other cities have none.
// Returns the new order: element i is the old position of the city that ends
// at position i. The entries are the sort's room, let go on return.
platform::LargeVector<std::int32_t> ExchangeSortOrder(platform::LargeVector<KeyedPosition> keyed,
                                                      std::int32_t count, bool descending);

// The same for a list in which every city has a key, from the cities' keys
// and positions already in order of key and position.
platform::LargeVector<std::int32_t> ExchangeSortOrderOfSorted(std::span<const KeyedPosition> sorted,
                                                              bool descending);

}  // namespace tarvila
