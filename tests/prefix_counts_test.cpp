#include "cities/prefix_counts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tarvila::test {
namespace {

struct SlotsCase {
  std::string what;
  std::int32_t initial;             // every slot's value after the reset
  std::vector<std::int32_t> slots;  // the values the additions leave
};

std::vector<std::int32_t> Repeated(std::int32_t value, std::int32_t count) {
  return std::vector<std::int32_t>(count, value);
}

// A tree entry sums the slots its index's lowest set bit names, so a fault in
// that arithmetic shows at sizes at and beside powers of two, at the first and
// the last slot, and where the slots no longer hold what the reset put there.
// The sums and the search are held to the plain slots. One tree serves every
// case, reset in between, as the sort reuses its own from group to group.
TEST(PrefixCounts, SumsAndFindsAsThePlainSlotsDo) {
  std::vector<SlotsCase> cases = {
      {"empty", 1, {}},
      {"one slot", 1, {1}},
      {"one slot, emptied", 1, {0}},
      {"a power of two", 1, Repeated(1, 8)},
      {"a power of two, the last slot emptied", 1, {1, 1, 1, 1, 1, 1, 1, 0}},
      {"one past a power of two, the first and the last emptied", 1, {0, 1, 1, 1, 1, 1, 1, 1, 0}},
      {"one short of a power of two, every other slot emptied",
       1,
       {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}},
      {"from zeros, ones at both ends and past the middle",
       0,
       {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}},
      {"all emptied", 1, Repeated(0, 5)},
      {"counts other than 0 and 1", 2, {2, 7, 0, 2, 5, 2}},
  };
  for (std::int32_t size = 130; size >= 0; --size) {
    std::vector<std::int32_t> slots;
    for (std::int32_t slot = 0; slot < size; ++slot) slots.push_back(slot % 3 == 2 ? 0 : 1);
    cases.push_back({std::to_string(size) + " slots, every third emptied", 1, slots});
  }
  PrefixCounts counts;
  for (const SlotsCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto size = static_cast<std::int32_t>(c.slots.size());
    counts.Reset(size, c.initial);
    for (std::int32_t slot = 0; slot < size; ++slot) {
      if (c.slots[slot] != c.initial) counts.Add(slot, c.slots[slot] - c.initial);
    }
    std::int32_t sum = 0;
    bool zeros_and_ones = true;
    for (std::int32_t slot = 0; slot <= size; ++slot) {
      ASSERT_EQ(counts.SumBelow(slot), sum) << "below slot " << slot;
      if (slot == size) break;
      sum += c.slots[slot];
      zeros_and_ones = zeros_and_ones && (c.slots[slot] == 0 || c.slots[slot] == 1);
    }
    if (!zeros_and_ones) continue;
    std::int32_t ones = 0;
    for (std::int32_t slot = 0; slot < size; ++slot) {
      if (c.slots[slot] == 1) {
        ASSERT_EQ(counts.FindNth(ones), slot) << "the one after " << ones;
        ++ones;
      }
    }
    EXPECT_EQ(counts.FindNth(ones), size) << "past the last one";
  }
}

struct TakenCase {
  const char* what;
  std::int32_t size;
  std::vector<std::int32_t> taken;  // in the order they are taken
};

std::vector<std::int32_t> AllBelow(std::int32_t end) {
  std::vector<std::int32_t> positions;
  for (std::int32_t position = 0; position < end; ++position) positions.push_back(position);
  return positions;
}

// The positions are kept as 64-bit words beneath a tree of their counts, so
// the edges are a word's first and last bit, the word after a full one, and
// the last position. One set serves every case, reset in between, as the
// sort reuses its own from stretch to stretch.
TEST(PositionsTaken, CountsTheTakenPositionsBelowEveryPosition) {
  const std::vector<TakenCase> cases = {
      {"no positions", 0, {}},
      {"one position, not taken", 1, {}},
      {"one position, taken", 1, {0}},
      {"a word's last bit and the next word's first", 130, {64, 63}},
      {"one whole word", 64, AllBelow(64)},
      {"two whole words of three", 150, AllBelow(128)},
      {"the last position", 129, {128}},
      {"out of order across four words", 200, {199, 0, 128, 127, 65, 64, 63, 191, 192}},
  };
  PositionsTaken taken;
  for (const TakenCase& c : cases) {
    SCOPED_TRACE(c.what);
    taken.Reset(c.size);
    std::vector<bool> plain(c.size);
    for (const std::int32_t position : c.taken) {
      taken.Take(position);
      plain[position] = true;
    }
    std::int32_t below = 0;
    for (std::int32_t position = 0; position <= c.size; ++position) {
      ASSERT_EQ(taken.CountBelow(position), below) << "below position " << position;
      if (position < c.size && plain[position]) ++below;
    }
  }
}

}  // namespace
}  // namespace tarvila::test
