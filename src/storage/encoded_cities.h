// Cities kept as the database file's records (database_file.h), for a list
// that is only made to be saved, such as an import's.
//
// The records go into blocks that never move once made, each twice the size
// of the one before up to a limit: a list that grows holds its records and
// the unused rest of its last block, never a second copy of itself, as a
// contiguous list would for the moment of every move. A save writes the
// blocks as they are, with nothing left to encode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "cities/city.h"
#include "platform/memory.h"

namespace tarvila {

class EncodedCities {
 public:
  // As many cities as a list can hold, so that a saved file reads back whole.
  static constexpr std::uint64_t kMaxCount =
      std::numeric_limits<decltype(std::declval<Cities>().Count())>::max();

  EncodedCities() = default;
  EncodedCities(const EncodedCities&) = delete;
  EncodedCities& operator=(const EncodedCities&) = delete;

  // Raises EOutOfMemory, leaving the list as it was, when there is no room,
  // or when the list holds as many cities as a list can.
  void Append(const TCity& city);

  std::uint64_t Count() const { return count_; }
  // The records' bytes, a block at a time in list order; only the last block
  // may be partly filled.
  std::vector<std::span<const unsigned char>> Blocks() const;

 private:
  // The records' bytes, made without zeros: each is written as it is taken.
  using Block = std::vector<unsigned char, platform::UnfilledLargeBlockAllocator<unsigned char>>;

  void AddBlock();

  std::vector<Block> blocks_;
  std::size_t in_last_ = 0;  // records in the last block
  std::uint64_t count_ = 0;
};

}  // namespace tarvila
