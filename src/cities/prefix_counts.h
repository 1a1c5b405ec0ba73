// Counts over positions that can be summed up to any position and searched,
// each in O(log n): the descending sort's bookkeeping (exchange_order.cpp).
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvila {

// Sums over the slots 0 .. size - 1 that can be read as prefixes and searched:
// a Fenwick tree (binary indexed tree). Its entry i, counted from 1, holds the
// sum of the LowestSetBit(i) slots that end with slot i - 1, so a prefix is a
// sum of at most log2(size) + 1 entries and a change touches as many.
class PrefixCounts {
 public:
  // Every slot starts at `initial`.
  void Reset(std::int32_t size, std::int32_t initial) {
    tree_.assign(static_cast<std::size_t>(size) + 1, 0);
    for (std::size_t i = 1; i < tree_.size(); ++i) {
      tree_[i] = initial * static_cast<std::int32_t>(LowestSetBit(i));
    }
  }

  void Add(std::int32_t slot, std::int32_t delta) {
    for (std::size_t i = slot + 1; i < tree_.size(); i += LowestSetBit(i)) tree_[i] += delta;
  }

  // The sum over the slots before `slot`, which runs from 0 to size.
  std::int32_t SumBelow(std::int32_t slot) const {
    std::int32_t sum = 0;
    for (std::size_t i = slot; i > 0; i -= LowestSetBit(i)) sum += tree_[i];
    return sum;
  }

  // The first slot at which the running sum exceeds `count`, when every slot
  // holds 0 or 1: the slot of the (count + 1)-th one; size when there are no
  // more than `count` ones.
  std::int32_t FindNth(std::int32_t count) const {
    std::size_t at = 0;
    std::size_t step = std::bit_floor(tree_.size() - 1);
    for (; step > 0; step /= 2) {
      if (at + step < tree_.size() && tree_[at + step] <= count) {
        at += step;
        count -= tree_[at];
      }
    }
    return static_cast<std::int32_t>(at);
  }

 private:
  static std::size_t LowestSetBit(std::size_t i) { return i & -i; }

  std::vector<std::int32_t> tree_;
};

// A set of positions that tells, as each one is added, how many of the set
// lie below it: a bit per position, and above the bits levels of counts.
// Each level's units (64 positions at the lowest, eight times as many at each
// level up) stand in nodes of eight, and a unit holds the number of positions
// in the units before it in its node. The count below a position is then one
// unit of each level and the bits below it in its word, and adding it adds
// one to the units after its own in its node at each level. The units are
// lanes of 16 bits, or 32 where a node's counts can pass 65535, packed in
// 64-bit words, so that one addition serves four or two lanes. That is a few
// words per level and no search, and for a million positions all of it stays
// in the processor's cache.
class PositionsTaken {
 public:
  // Empties the set, for positions from 0 to size.
  void Reset(std::int32_t size) {
    words_.assign(static_cast<std::size_t>(size) / kWordBits + 1, 0);
    narrow_.clear();
    wide_.clear();
    std::size_t units = words_.size();
    std::uint64_t unit_positions = kWordBits;
    do {
      const std::size_t nodes = (units + kFanout - 1) / kFanout;
      if ((kFanout - 1) * unit_positions <= CountLevel<16>::kLaneMax) {
        narrow_.emplace_back(nodes);
      } else {
        wide_.emplace_back(nodes);
      }
      units = nodes;
      unit_positions *= kFanout;
    } while (units > 1);
  }

  // Adds `position`, which must not be in the set yet, and returns how many
  // of the set lie below it. Counting and adding go over the same units.
  std::int32_t Take(std::int32_t position) {
    std::uint64_t& word = words_[position / kWordBits];
    const std::uint64_t bit = std::uint64_t{1} << (position % kWordBits);
    auto below = static_cast<std::int32_t>(std::popcount(word & (bit - 1)));
    word |= bit;
    std::size_t unit = static_cast<std::size_t>(position) / kWordBits;
    for (CountLevel<16>& level : narrow_) {
      below += level.At(unit);
      level.AddAfter(unit);
      unit /= kFanout;
    }
    for (CountLevel<32>& level : wide_) {
      below += level.At(unit);
      level.AddAfter(unit);
      unit /= kFanout;
    }
    return below;
  }

 private:
  static constexpr std::int32_t kWordBits = 64;
  static constexpr std::size_t kFanout = 8;

  // One level's units, as lanes of kLaneBits in 64-bit words.
  template <int kLaneBits>
  class CountLevel {
   public:
    static constexpr std::uint64_t kLaneMax = (std::uint64_t{1} << kLaneBits) - 1;

    explicit CountLevel(std::size_t nodes) : words_(nodes * kWordsPerNode, 0) {}

    void AddAfter(std::size_t unit) {
      std::uint64_t* node = &words_[unit / kFanout * kWordsPerNode];
      const std::array<std::uint64_t, kWordsPerNode>& ones = kOnesAfter[unit % kFanout];
      for (std::size_t word = 0; word < kWordsPerNode; ++word) node[word] += ones[word];
    }

    std::int32_t At(std::size_t unit) const {
      const std::uint64_t word = words_[unit / kLanesPerWord];
      return static_cast<std::int32_t>((word >> (unit % kLanesPerWord * kLaneBits)) & kLaneMax);
    }

   private:
    static constexpr std::size_t kLanesPerWord = 64 / kLaneBits;
    static constexpr std::size_t kWordsPerNode = kFanout / kLanesPerWord;
    // For each unit of a node, a one in every lane after it: what adding a
    // position in that unit adds to the node's words.
    static constexpr auto kOnesAfter = [] {
      std::array<std::array<std::uint64_t, kWordsPerNode>, kFanout> ones{};
      for (std::size_t unit = 0; unit < kFanout; ++unit) {
        for (std::size_t lane = unit + 1; lane < kFanout; ++lane) {
          ones[unit][lane / kLanesPerWord] |= std::uint64_t{1}
                                              << (lane % kLanesPerWord * kLaneBits);
        }
      }
      return ones;
    }();

    std::vector<std::uint64_t> words_;
  };

  std::vector<std::uint64_t> words_;
  std::vector<CountLevel<16>> narrow_;  // the lower levels, whose counts fit 16 bits
  std::vector<CountLevel<32>> wide_;    // the levels above them
};

}  // namespace tarvila
