// Putting the list's cities into a new order in place: a sort decides where
// every city goes, and this moves the records there.
#pragma once

#include <cstdint>
#include <span>

#include "cities/city.h"
#include "platform/memory.h"

namespace tarvila {

// Afterwards the city at position i is the one that was at order[i]; `order`
// must be a permutation of the positions. Takes the order, as it is used up
// on the way and, in a large list, let go before the cities move.
void ReorderInPlace(std::span<TCity> cities, platform::LargeVector<std::int32_t> order);

}  // namespace tarvila
