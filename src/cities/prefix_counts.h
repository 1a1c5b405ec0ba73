// Counts over positions that can be summed up to any position and searched,
// each in O(log n): the descending sort's bookkeeping (exchange_order.cpp).
#pragma once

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

// A set of positions that tells how many of them lie below a position: a
// bit per position, and the count of every 64 positions summed in a tree.
// For a million positions both stay in the processor's cache, where a tree
// over the keys' ranks, one slot per distinct name, did not.
class PositionsTaken {
 public:
  // Empties the set, for positions from 0 to size.
  void Reset(std::int32_t size) {
    words_.assign(static_cast<std::size_t>(size) / kWordBits + 1, 0);
    word_counts_.Reset(static_cast<std::int32_t>(words_.size()), 0);
  }

  // `position` must not be in the set yet.
  void Take(std::int32_t position) {
    words_[position / kWordBits] |= std::uint64_t{1} << (position % kWordBits);
    word_counts_.Add(position / kWordBits, 1);
  }

  std::int32_t CountBelow(std::int32_t position) const {
    const std::uint64_t below = (std::uint64_t{1} << (position % kWordBits)) - 1;
    return word_counts_.SumBelow(position / kWordBits) +
           std::popcount(words_[position / kWordBits] & below);
  }

 private:
  static constexpr std::int32_t kWordBits = 64;
  std::vector<std::uint64_t> words_;
  PrefixCounts word_counts_;
};

}  // namespace tarvila
