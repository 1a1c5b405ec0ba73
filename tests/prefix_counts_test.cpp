#include "cities/prefix_counts.h"

#include <gtest/gtest.h>

#include <algorithm>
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
// The sums and the search, with slots of 0 and 1 and of larger counts, are
// held to the plain slots. One tree serves every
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
    for (std::int32_t slot = 0; slot <= size; ++slot) {
      ASSERT_EQ(counts.SumBelow(slot), sum) << "below slot " << slot;
      if (slot < size) sum += c.slots[slot];
    }
    // The search, for every count up to the whole sum: the first slot at
    // which the running sum passes it.
    std::int32_t slot = 0;
    std::int32_t through = size > 0 ? c.slots[0] : 0;  // the sum up to and with `slot`
    for (std::int32_t count = 0; count <= sum; ++count) {
      while (slot < size && through <= count) {
        ++slot;
        if (slot < size) through += c.slots[slot];
      }
      ASSERT_EQ(counts.FindNth(count), slot) << "the running sum passing " << count;
    }
  }
}

struct FreeSlotsCase {
  std::string what;
  std::int32_t size;
  // The free slots in front of the one taken, from those still free.
  std::int32_t (*before)(std::int32_t taken, std::int32_t free);
};

// The slots are a bit each beneath a tree of the free ones in every 64; the
// search finds the word, then the bit within it by its bytes. So the edges are
// a size at, below and past a word's end, the first and the last bit of a
// word and of its bytes, and words whose free slots are spread or few. Each
// slot taken is held to the plain slots.
TEST(FreeSlots, TakesTheSlotWithTheGivenNumberOfFreeSlotsBeforeIt) {
  std::vector<FreeSlotsCase> cases;
  for (const std::int32_t size : {1, 8, 9, 63, 64, 65, 128, 129, 1000, 5000}) {
    const std::string slots = std::to_string(size) + " slots, ";
    cases.push_back(
        {slots + "always the first free", size, [](std::int32_t, std::int32_t) { return 0; }});
    cases.push_back({slots + "always the last free", size,
                     [](std::int32_t, std::int32_t free) { return free - 1; }});
    cases.push_back({slots + "scattered", size, [](std::int32_t taken, std::int32_t free) {
                       return static_cast<std::int32_t>(std::int64_t{taken} * 7919 % free);
                     }});
    cases.push_back({slots + "every other free from the end", size,
                     [](std::int32_t, std::int32_t free) { return free / 2; }});
  }
  FreeSlots free_slots;
  for (const FreeSlotsCase& c : cases) {
    SCOPED_TRACE(c.what);
    free_slots.Reset(c.size);
    std::vector<std::int32_t> plain(c.size);  // the free slots, in order
    for (std::int32_t slot = 0; slot < c.size; ++slot) plain[slot] = slot;
    for (std::int32_t taken = 0; taken < c.size; ++taken) {
      const std::int32_t before = c.before(taken, static_cast<std::int32_t>(plain.size()));
      ASSERT_EQ(free_slots.Take(before), plain[before]) << "with " << before << " before it";
      plain.erase(plain.begin() + before);
    }
  }
}

struct TakenCase {
  std::string what;
  std::int32_t size;
  std::vector<std::int32_t> taken;  // in the order they are taken
};

std::vector<std::int32_t> Ascending(std::int32_t end) {
  std::vector<std::int32_t> positions;
  for (std::int32_t position = 0; position < end; ++position) positions.push_back(position);
  return positions;
}

std::vector<std::int32_t> Descending(std::int32_t end) {
  std::vector<std::int32_t> positions = Ascending(end);
  std::reverse(positions.begin(), positions.end());
  return positions;
}

// Every position below `end` once, each far from the one before; `end` must
// not be a multiple of the step.
std::vector<std::int32_t> Scattered(std::int32_t end) {
  constexpr std::int64_t kStep = 7919;  // a prime
  std::vector<std::int32_t> positions;
  for (std::int64_t i = 0; i < end; ++i)
    positions.push_back(static_cast<std::int32_t>(i * kStep % end));
  return positions;
}

// Each position's count below, as it is taken, is held to a tree of plain
// counts (PrefixCounts, held to plain slots above). The set counts in units
// of 64 positions, eight times as many at each level up, in nodes of eight:
// the edges are a word's first and last bit, a node's first and last unit at
// every level (512, 4096, 32768 and 262144 positions), and counts past 65535
// in one node of the upper levels, which the 16-bit lanes of the lower ones
// would carry into their neighbours. One set serves every case, reset in
// between, as the sort reuses its own from stretch to stretch.
TEST(PositionsTaken, CountsThePositionsBelowEachOneTaken) {
  std::vector<TakenCase> cases = {
      {"no positions", 0, {}},
      {"one position", 1, {0}},
      {"a word's last bit and the next word's first", 130, {64, 63}},
      {"one whole word", 64, Ascending(64)},
      {"the last position", 129, {128}},
      {"out of order across four words", 200, {199, 0, 128, 127, 65, 64, 63, 191, 192}},
  };
  for (const std::int32_t size : {511, 512, 513, 4097, 32769, 262145, 600'001}) {
    cases.push_back({std::to_string(size) + " positions, ascending", size, Ascending(size)});
    cases.push_back({std::to_string(size) + " positions, descending", size, Descending(size)});
    cases.push_back({std::to_string(size) + " positions, scattered", size, Scattered(size)});
  }
  PositionsTaken taken;
  PrefixCounts plain;
  for (const TakenCase& c : cases) {
    SCOPED_TRACE(c.what);
    taken.Reset(c.size);
    plain.Reset(c.size + 1, 0);
    for (const std::int32_t position : c.taken) {
      ASSERT_EQ(taken.Take(position), plain.SumBelow(position)) << "taking position " << position;
      plain.Add(position, 1);
    }
  }
}

}  // namespace
}  // namespace tarvila::test
