#include "storage/encoded_cities.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "city_fixtures.h"
#include "scratch_directory.h"
#include "storage/database_file.h"
#include "test_files.h"

namespace tarvila::test {
namespace {

// A list long enough to fill the growing blocks and two of the largest
// size, then one city more; each city differs from its neighbours.
constexpr std::size_t kCities = (1024 + 2048 + 4096 + 8192 + 16384 + 32768) + 2 * 65536 + 1;

TCity Numbered(std::size_t i) {
  return City(std::string(i % (kNameCapacity + 1), static_cast<char>('a' + i % 26)),
              static_cast<std::uint16_t>(i), static_cast<std::int32_t>(i) - 70000,
              static_cast<std::int32_t>(i * 3), static_cast<double>(i) / 8);
}

TEST(EncodedCities, HoldsTheRecordsInBlocksThatNeverMove) {
  Cities plain;
  EncodedCities encoded;
  std::vector<const unsigned char*> first_blocks;
  for (std::size_t i = 0; i < kCities; ++i) {
    plain.Append(Numbered(i));
    encoded.Append(Numbered(i));
    // A block once made stays where it is while the list grows.
    if (i == 1024 + 2048) {
      for (const auto block : encoded.Blocks()) first_blocks.push_back(block.data());
    }
  }
  EXPECT_EQ(encoded.Count(), kCities);
  std::string image;
  for (const std::span<const unsigned char> block : encoded.Blocks()) {
    image.append(block.begin(), block.end());
  }
  EXPECT_EQ(image, DatabaseImage(plain));
  for (std::size_t i = 0; i < first_blocks.size(); ++i) {
    EXPECT_EQ(encoded.Blocks()[i].data(), first_blocks[i]) << i;
  }
  EXPECT_TRUE(EncodedCities().Blocks().empty());
}

// Saved and appended, the encoded cities give the bytes the plain list
// gives; the file's own cities are written anew, with zeros in their gaps.
TEST(EncodedCities, AreSavedAndAppendedAsThePlainList) {
  const std::vector<TCity> added = {Numbered(1), Numbered(2), Numbered(3)};
  EncodedCities encoded;
  for (const TCity& city : added) encoded.Append(city);
  CityRecord written_elsewhere = EncodeCity(City("old", 1, 2, 3, 4));
  written_elsewhere[51] = 0x5A;  // a gap
  const std::string old_file(written_elsewhere.begin(), written_elsewhere.end());
  const Cities old_list = ListOf({City("old", 1, 2, 3, 4)});

  const ScratchDirectory scratch;
  const std::u16string path = TypedPath(scratch / "City.dat");
  SaveCities(TestFileSystem(), path, encoded);
  EXPECT_EQ(ReadFile(scratch / "City.dat"), DatabaseImage(ListOf(added)));
  WriteFile(scratch / "City.dat", old_file);
  AppendCities(TestFileSystem(), path, encoded);
  EXPECT_EQ(ReadFile(scratch / "City.dat"), DatabaseImage(old_list) + DatabaseImage(ListOf(added)));
  WriteFile(scratch / "City.dat", old_file);
  AppendCities(TestFileSystem(), path, ListOf(added));
  EXPECT_EQ(ReadFile(scratch / "City.dat"), DatabaseImage(old_list) + DatabaseImage(ListOf(added)));
  EXPECT_EQ(scratch.Entries(), std::vector<std::string>{"City.dat"});
}

}  // namespace
}  // namespace tarvila::test
