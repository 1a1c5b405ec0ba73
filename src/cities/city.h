// A city, and the program's one list of cities.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/memory.h"

namespace tarvila {

// A city's name keeps at most this many bytes.
inline constexpr std::size_t kNameCapacity = 50;

// A city's name: 8-bit text in the program's 8-bit encoding, held as a length
// and a fixed room of kNameCapacity bytes. The bytes past the length mean
// nothing.
struct CityName {
  std::uint8_t length = 0;
  std::array<char, kNameCapacity> chars{};

  // Keeps the first kNameCapacity bytes.
  static CityName From(std::string_view bytes);
  std::string_view View() const { return {chars.data(), length}; }
  friend bool operator==(const CityName& a, const CityName& b) { return a.View() == b.View(); }
};

// One city: a plain value, copied whole wherever it moves.
struct TCity {
  CityName Name;
  std::uint16_t PhoneCode = 0;
  std::int32_t Year = 0;
  std::int32_t Population = 0;  // thousands of people
  double Square = 0;            // square kilometres

  // Identical cities: the same name bytes and the same bits in every number,
  // so a saved and reloaded city equals the original even when its area is
  // not a number, and an area of -0 differs from one of 0.
  friend bool operator==(const TCity& a, const TCity& b);
};

// An amount per square kilometre of `square`; empty when the division fails:
// the area is 0 or not a number, or the quotient is too large for a double.
// Inline, as a listing or a sort computes it once per city.
inline std::optional<double> PerSquareKilometre(double amount, double square) {
  // Tested before dividing rather than trapped: the same cases fail.
  if (square == 0 || std::isnan(square)) return std::nullopt;
  const double quotient = amount / square;
  if (std::isinf(quotient)) return std::nullopt;
  return quotient;
}

// The growable list of cities. Positions run from 0 to Count() - 1; the user
// sees the city at position i as number i + 1.
class Cities {
 public:
  std::int32_t Count() const { return static_cast<std::int32_t>(cities_.size()); }
  const TCity& At(std::int32_t position) const { return cities_[position]; }
  std::span<const TCity> All() const { return cities_; }

  // Raises EOutOfMemory, leaving the list as it was, when there is no room.
  void Append(const TCity& city);
  // Makes room for `count` cities in all, so appending them cannot fail;
  // raises EOutOfMemory when there is no room.
  void Reserve(std::size_t count);
  // Appends `count` blank cities and gives them to the caller to fill in
  // place; raises EOutOfMemory, leaving the list as it was, when there is no
  // room.
  std::span<TCity> AppendBlank(std::size_t count);
  // The same, but the cities hold whatever bytes their memory held, for a
  // caller that overwrites every byte of them at once, as a read of their
  // records does; a list whose filling fails is to be thrown away.
  std::span<TCity> AppendUnfilled(std::size_t count);
  // The cities after the position move down by one place.
  void RemoveAt(std::int32_t position);
  void Exchange(std::int32_t a, std::int32_t b);
  // Afterwards the city at position i is the one that was at order[i];
  // `order` must be a permutation of the positions.
  void Reorder(platform::LargeVector<std::int32_t> order);
  // Empties the list and gives its storage back.
  void Clear();

  // Grows with every change of the list, so that whoever kept an earlier
  // value knows whether the list has changed since.
  std::uint64_t Revision() const { return revision_; }

 private:
  std::vector<TCity, platform::UnfilledLargeBlockAllocator<TCity>> cities_;
  std::uint64_t revision_ = 0;
};

}  // namespace tarvila
