// The sort by name's keys: every name coded as its rank among the list's
// distinct names, so that names are sorted as the other criteria's numbers.
#pragma once

#include <span>

#include "cities/city.h"
#include "cities/key_sort.h"
#include "platform/memory.h"

namespace tarvila {

// Every city's position with its name's rank, in order of rank and position.
// Names are ranked by their bytes compared unsigned, a name that begins
// another being the smaller; equal names share a rank.
platform::LargeVector<KeyedPosition> RankedNames(std::span<const TCity> cities);

}  // namespace tarvila
