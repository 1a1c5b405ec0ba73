#include "cities/reorder.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <utility>
#include <vector>

namespace tarvila {

namespace {

// Below this many cities the whole list stays in the processor's caches,
// and following the cycles of the order is the quickest way.
constexpr std::size_t kFewestToDistribute = std::size_t{1} << 16;
constexpr int kRegionCountBits = 8;

// Follows each cycle of the order, so only one city is ever held aside; a
// finished position is marked by pointing at itself.
void FollowCycles(std::span<TCity> cities, std::span<std::int32_t> order) {
  const auto count = static_cast<std::int32_t>(cities.size());
  for (std::int32_t start = 0; start < count; ++start) {
    if (order[start] == start) continue;
    const TCity held = cities[start];
    std::int32_t to = start;
    while (order[to] != start) {
      const std::int32_t from = order[to];
      cities[to] = cities[from];
      order[to] = to;
      to = from;
    }
    cities[to] = held;
    order[to] = to;
  }
}

// In a large list each step of a cycle is a wait for memory, the next step
// known only once the last one's read is done. Here every city first goes
// to the region of the list that holds its destination, 256 regions filled
// from their starts (an in-place distribution, as a radix sort's by the
// destination's high bits), which reads and writes in a few streams; then
// each region, small enough for the caches, follows its own cycles.
void DistributeThenFollowCycles(std::span<TCity> cities,
                                platform::LargeVector<std::int32_t> order) {
  const auto count = static_cast<std::int32_t>(cities.size());
  platform::LargeVector<std::int32_t> destination(cities.size());
  for (std::int32_t position = 0; position < count; ++position) {
    destination[order[position]] = position;
  }
  platform::LargeVector<std::int32_t>().swap(order);

  const int shift =
      std::max(0, static_cast<int>(std::bit_width(cities.size() - 1)) - kRegionCountBits);
  const auto region_of = [shift](std::int32_t position) { return position >> shift; };
  const std::int32_t regions = region_of(count - 1) + 1;
  // A region holds as many cities as it has destinations, so where each ends
  // is known without counting.
  std::vector<std::int32_t> next(regions);
  for (std::int32_t region = 0; region < regions; ++region) next[region] = region << shift;
  const auto region_end = [&](std::int32_t region) {
    return std::min(count, (region + 1) << shift);
  };
  const auto exchange = [&](std::int32_t a, std::int32_t b) {
    std::swap(cities[a], cities[b]);
    std::swap(destination[a], destination[b]);
  };
  for (std::int32_t region = 0; region < regions; ++region) {
    while (next[region] < region_end(region)) {
      const std::int32_t at = next[region];
      const std::int32_t home = region_of(destination[at]);
      if (home == region) {
        ++next[region];
      } else {
        exchange(at, next[home]++);
      }
    }
  }
  for (std::int32_t position = 0; position < count; ++position) {
    while (destination[position] != position) exchange(position, destination[position]);
  }
}

}  // namespace

void ReorderInPlace(std::span<TCity> cities, platform::LargeVector<std::int32_t> order) {
  if (cities.size() < kFewestToDistribute) {
    FollowCycles(cities, order);
  } else {
    DistributeThenFollowCycles(cities, std::move(order));
  }
}

}  // namespace tarvila
