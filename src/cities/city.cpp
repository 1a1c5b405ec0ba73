#include "cities/city.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <memory>
#include <span>
#include <utility>

#include "cities/reorder.h"
#include "console/errors.h"

namespace tarvila {

CityName CityName::From(std::string_view bytes) {
  CityName name;
  // Capped before narrowing: 300 bytes give 50, where a bare cast to 8 bits would give 44.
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

}  // namespace

void Cities::Append(const TCity& city) {
  if (cities_.size() >= kMaxCount) throw EOutOfMemory();
  AllocateOrRaise([&] { cities_.push_back(city); });
  ++revision_;
}

void Cities::Reserve(std::size_t count) {
  if (count > kMaxCount) throw EOutOfMemory();
  AllocateOrRaise([&] { cities_.reserve(count); });
}

std::span<TCity> Cities::AppendBlank(std::size_t count) {
  const std::span<TCity> room = AppendUnfilled(count);
  // Value-initialized, as a growing vector makes them: zeros in every byte,
  // the gaps between the fields too.
  std::uninitialized_value_construct(room.begin(), room.end());
  return room;
}

std::span<TCity> Cities::AppendUnfilled(std::size_t count) {
  const std::size_t size = cities_.size();
  if (count > kMaxCount - size) throw EOutOfMemory();
  AllocateOrRaise([&] { cities_.resize(size + count); });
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
  ReorderInPlace(cities_, std::move(order));
}

void Cities::Clear() {
  if (!cities_.empty()) ++revision_;
  // Swapping with an empty temporary frees the storage; clear() would keep the capacity.
  decltype(cities_)().swap(cities_);
}

}  // namespace tarvila
