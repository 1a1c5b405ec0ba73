#include "cities/city.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "console/errors.h"

namespace tarvila {

CityName CityName::From(std::string_view bytes) {
  CityName name;
  name.length = static_cast<std::uint8_t>(std::min(bytes.size(), kNameCapacity));
  std::copy_n(bytes.begin(), name.length, name.chars.begin());
  return name;
}

bool operator==(const TCity& a, const TCity& b) {
  return a.Name == b.Name && a.PhoneCode == b.PhoneCode && a.Year == b.Year &&
         a.Population == b.Population &&
         std::bit_cast<std::uint64_t>(a.Square) == std::bit_cast<std::uint64_t>(b.Square);
}

namespace {

// The count is a signed 32-bit number; a list at its top has no room either.
constexpr std::size_t kMaxCount = std::numeric_limits<std::int32_t>::max();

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

void Cities::Append(const TCity& city) {
  if (cities_.size() >= kMaxCount) throw EOutOfMemory();
  try {
    cities_.push_back(city);
    ++revision_;
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
}

void Cities::Reserve(std::size_t count) {
  if (count > kMaxCount) throw EOutOfMemory();
  try {
    cities_.reserve(count);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
}

std::span<TCity> Cities::AppendBlank(std::size_t count) {
  const std::size_t size = cities_.size();
  if (count > kMaxCount - size) throw EOutOfMemory();
  try {
    cities_.resize(size + count);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
  ++revision_;
  return std::span<TCity>(cities_).subspan(size);
}

void Cities::RemoveAt(std::int32_t position) {
  cities_.erase(cities_.begin() + position);
  ++revision_;
}

void Cities::Exchange(std::int32_t a, std::int32_t b) {
  std::swap(cities_[a], cities_[b]);
  if (a != b) ++revision_;
}

void Cities::Reorder(platform::LargeVector<std::int32_t> order) {
  // A list already in order has not changed.
  std::int32_t position = 0;
  if (std::ranges::all_of(order, [&position](std::int32_t from) { return from == position++; })) {
    return;
  }
  ++revision_;
  if (cities_.size() < kFewestToDistribute) {
    FollowCycles(cities_, order);
  } else {
    DistributeThenFollowCycles(cities_, std::move(order));
  }
}

void Cities::Clear() {
  if (!cities_.empty()) ++revision_;
  decltype(cities_)().swap(cities_);
}

}  // namespace tarvila
