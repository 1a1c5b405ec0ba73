#include "cities/key_sort.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "key_sort_comparing.h"

namespace tarvila::test {
namespace {

struct KeySortCase {
  const char* what;
  std::size_t count;
  // Which bits of a random number make the key, and how many distinct keys.
  std::uint64_t mask;
  std::uint64_t distinct;
};

std::vector<KeyedPosition> Entries(const KeySortCase& c, std::mt19937_64& random) {
  std::vector<KeyedPosition> entries(c.count);
  for (std::size_t i = 0; i < c.count; ++i) {
    entries[i] = {(random() % c.distinct) * 0x0101'0101'0101'0101u & c.mask,
                  static_cast<std::int32_t>(i)};
  }
  return entries;
}

// The counting sort has to keep equal keys in their order, skip the digits
// all keys share and come back to the caller's array after an odd number of
// passes; comparing is the judge.
TEST(SortByKey, OrdersAsComparingDoes) {
  constexpr std::uint64_t kAll = ~std::uint64_t{0};
  const std::vector<KeySortCase> cases = {
      {"too few to count", 255, kAll, 1000},
      {"just enough to count", 256, kAll, 1000},
      {"every key different", 100'000, kAll, ~std::uint64_t{0}},
      {"many equal keys", 100'000, kAll, 37},
      {"all keys equal", 10'000, kAll, 1},
      {"one varying byte: an odd number of passes", 50'000, 0xFF00, 1000},
      {"signed 32-bit codes", 100'000, 0x8000'0000'FFFF'FFFFu, 70'000},
  };
  std::mt19937_64 random(20261215);
  for (const KeySortCase& c : cases) {
    std::vector<KeyedPosition> counted = Entries(c, random);
    std::vector<KeyedPosition> compared = counted;
    platform::LargeVector<KeyedPosition> scratch;
    SortByKey(counted, scratch);
    SortByKeyComparing(compared);
    for (std::size_t i = 0; i < c.count; ++i) {
      ASSERT_EQ(counted[i].key, compared[i].key) << c.what << ", at " << i;
      ASSERT_EQ(counted[i].position, compared[i].position) << c.what << ", at " << i;
    }
  }
}

}  // namespace
}  // namespace tarvila::test
