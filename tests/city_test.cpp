#include "cities/city.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "city_fixtures.h"

namespace tarvila::test {
namespace {

TEST(CityName, KeepsAtMostFiftyBytes) {
  EXPECT_EQ(CityName::From(std::string(60, 'x')).View(), std::string(50, 'x'));
  EXPECT_EQ(CityName::From(std::string(50, 'x')).View(), std::string(50, 'x'));
  EXPECT_EQ(CityName::From("").View(), "");
  // The explicit 3 carries the zero byte into the string; built from the literal alone, it would
  // stop at "a".
  EXPECT_EQ(CityName::From(std::string("a\0b", 3)).View(), std::string("a\0b", 3));
}

TEST(TCity, EqualMeansTheSameBytesAndBits) {
  // NaN differs from itself under == while 0.0 equals -0.0, so both checks fail if the square is
  // compared as a number instead of by its bits.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(City("a", 1, 2, 3, nan), City("a", 1, 2, 3, nan));
  EXPECT_NE(City("a", 0, 0, 0, 0.0), City("a", 0, 0, 0, -0.0));
  EXPECT_NE(City("a"), City("a", 0, 0, 1));
  // Bytes past the name's length mean nothing.
  TCity with_leftovers = City("ab");
  with_leftovers.Name.length = 1;
  EXPECT_EQ(with_leftovers, City("a"));
}

// A growing list moves from ordinary memory into large blocks and between
// large blocks; every city must survive each move, and clearing gives all back.
TEST(Cities, KeepsEveryCityWhileGrowingIntoLargeBlocks) {
  Cities cities;
  constexpr std::int32_t kCount = 100'000;  // about 7 MB
  for (std::int32_t i = 0; i < kCount; ++i) {
    // The phone code wraps past 65535 (city 65536 gets 0); the check below repeats the same cast.
    cities.Append(City(std::to_string(i), static_cast<std::uint16_t>(i), i, -i, i / 2.0));
  }
  ASSERT_EQ(cities.Count(), kCount);
  for (std::int32_t i = 0; i < kCount; i += 997) {
    EXPECT_EQ(cities.At(i), City(std::to_string(i), static_cast<std::uint16_t>(i), i, -i, i / 2.0));
  }
  cities.RemoveAt(0);
  EXPECT_EQ(cities.At(0).Name.View(), "1");
  cities.Clear();
  EXPECT_EQ(cities.Count(), 0);
  cities.Append(City("after", 1, 2, 3, 4));
  EXPECT_EQ(cities.At(0).Name.View(), "after");
}

TEST(Cities, RemovingKeepsTheOrderOfTheOthers) {
  Cities cities = ListOf({City("A"), City("B"), City("C"), City("D")});
  cities.RemoveAt(1);
  EXPECT_EQ(Contents(cities), (std::vector{City("A"), City("C"), City("D")}));
  // C has moved down to index 1, so index 2 is now D, the last city.
  cities.RemoveAt(2);
  EXPECT_EQ(Contents(cities), (std::vector{City("A"), City("C")}));
  cities.Clear();
  EXPECT_EQ(cities.Count(), 0);
  cities.Append(City("E"));
  EXPECT_EQ(Contents(cities), (std::vector{City("E")}));
}

// Blank cities are blank in every byte, also where the list's memory held
// cities before: whatever reaches the file from a gap or a name's unused
// room was put there on purpose. Removing keeps the memory of the last places.
TEST(Cities, BlankCitiesAreZerosWhereOthersWereBefore) {
  Cities cities = ListOf({City("A"), City(std::string(50, 'x'), 65535, -1, -1, -1)});
  cities.RemoveAt(1);
  const std::span<TCity> room = cities.AppendBlank(1);
  const std::array<char, sizeof(TCity)> zeros{};
  EXPECT_EQ(std::memcmp(room.data(), zeros.data(), zeros.size()), 0);
  EXPECT_EQ(Contents(cities), (std::vector{City("A"), TCity{}}));
}

// Large lists are reordered another way, by regions first; both must put
// the city at position i where order[i] was, for any permutation.
TEST(Cities, ReorderPutsEveryCityWhereTheOrderSaysInListsOfAnySize) {
  std::mt19937 random(20261215);
  for (const std::int32_t count : {1000, 65535, 65536, 200'003}) {
    std::vector<std::int32_t> shuffled(count);
    std::iota(shuffled.begin(), shuffled.end(), 0);
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    std::vector<std::int32_t> reversed(count);
    // Filling from the back puts 0 last: for 1000 cities, order[0] is 999.
    std::iota(reversed.rbegin(), reversed.rend(), 0);
    std::vector<std::int32_t> identity(count);
    std::iota(identity.begin(), identity.end(), 0);
    for (const auto& order : {shuffled, reversed, identity}) {
      std::vector<TCity> cities(count);
      for (std::int32_t i = 0; i < count; ++i) cities[i] = City(std::to_string(i), 0, i);
      Cities list = ListOf(cities);
      list.Reorder({order.begin(), order.end()});
      for (std::int32_t i = 0; i < count; ++i) {
        ASSERT_EQ(list.At(i), cities[order[i]]) << count << " cities, position " << i;
      }
    }
  }
}

TEST(Cities, ReorderFollowsEveryCycle) {
  // In turn: five fixed points; two swaps around a fixed middle; one cycle of five; a cycle of
  // three beside a swap; a cycle through 1, 4 and 3 with 0 and 2 fixed.
  const std::vector<std::vector<std::int32_t>> orders = {
      {0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {1, 2, 3, 4, 0}, {2, 0, 1, 4, 3}, {0, 4, 2, 1, 3}};
  const std::vector<TCity> cities = {City("a"), City("b"), City("c"), City("d"), City("e")};
  for (const auto& order : orders) {
    Cities list = ListOf(cities);
    list.Reorder({order.begin(), order.end()});
    std::vector<TCity> expected;
    for (std::int32_t from : order) expected.push_back(cities[from]);
    EXPECT_EQ(Contents(list), expected);
  }
}

}  // namespace
}  // namespace tarvila::test
