#include "storage/encoded_cities.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "console/errors.h"
#include "platform/memory.h"
#include "storage/database_file.h"

namespace tarvila {

namespace {

using city_record::kSize;

// A short list stays in a block of the heap; the largest blocks are a few
// large pages each, so that the last one's unused rest stays small beside
// a long list.
constexpr std::size_t kFirstBlockRecords = 1024;
constexpr std::size_t kLargestBlockRecords = 64 * 1024;

// How many records a block holds.
template <typename Block>
std::size_t Capacity(const Block& block) {
  return block.size() / kSize;
}

}  // namespace

void EncodedCities::AddBlock() {
  const std::size_t capacity = blocks_.empty()
                                   ? kFirstBlockRecords
                                   : std::min(Capacity(blocks_.back()) * 2, kLargestBlockRecords);
  Block block;
  AllocateOrRaise([&] {
    block.resize(capacity * kSize);
    blocks_.push_back(std::move(block));
  });
  in_last_ = 0;
}

void EncodedCities::Append(const TCity& city) {
  if (count_ >= kMaxCount) throw EOutOfMemory();
  if (blocks_.empty() || in_last_ == Capacity(blocks_.back())) AddBlock();
  const CityRecord record = EncodeCity(city);
  std::memcpy(blocks_.back().data() + in_last_ * kSize, record.data(), kSize);
  ++in_last_;
  ++count_;
}

std::vector<std::span<const unsigned char>> EncodedCities::Blocks() const {
  std::vector<std::span<const unsigned char>> spans;
  spans.reserve(blocks_.size());
  for (const Block& block : blocks_) {
    const std::size_t records = &block == &blocks_.back() ? in_last_ : Capacity(block);
    spans.emplace_back(block.data(), records * kSize);
  }
  return spans;
}

}  // namespace tarvila
