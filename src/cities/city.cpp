#include "cities/city.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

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

std::optional<double> PerSquareKilometre(double amount, double square) {
  // Tested before dividing rather than trapped: the same cases fail.
  if (square == 0 || std::isnan(square)) return std::nullopt;
  const double quotient = amount / square;
  if (std::isinf(quotient)) return std::nullopt;
  return quotient;
}

namespace {

// The count is a signed 32-bit number; a list at its top has no room either.
constexpr std::size_t kMaxCount = std::numeric_limits<std::int32_t>::max();

}  // namespace

void Cities::Append(const TCity& city) {
  if (cities_.size() >= kMaxCount) throw EOutOfMemory();
  try {
    cities_.push_back(city);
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

void Cities::RemoveAt(std::int32_t position) {
  cities_.erase(cities_.begin() + position);
}

void Cities::Exchange(std::int32_t a, std::int32_t b) {
  std::swap(cities_[a], cities_[b]);
}

void Cities::Reorder(platform::LargeVector<std::int32_t> order) {
  // Follows each cycle of the permutation, so only one city is ever held
  // aside; a finished position is marked by pointing at itself.
  for (std::int32_t start = 0; start < Count(); ++start) {
    if (order[start] == start) continue;
    const TCity held = cities_[start];
    std::int32_t to = start;
    while (order[to] != start) {
      const std::int32_t from = order[to];
      cities_[to] = cities_[from];
      order[to] = to;
      to = from;
    }
    cities_[to] = held;
    order[to] = to;
  }
}

void Cities::Clear() {
  decltype(cities_)().swap(cities_);
}

}  // namespace tarvila
