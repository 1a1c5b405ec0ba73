/*
 * Checks that a city survives the trip to its 72-byte record and back, and that a database file is
 * such records end to end. The record tests compare encoder and decoder with bytes laid out by
 * hand, so an error the two share cannot cancel out. The file tests put an image into a scratch
 * directory, load it and compare the contents. Where both ways of loading are tried, they must
 * agree on good data and on damage.
 */
#include "storage/database_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "city_fixtures.h"
#include "scratch_directory.h"
#include "test_files.h"

namespace tarvila::test {
namespace {

using ::testing::ElementsAreArray;
using ::testing::ThrowsMessage;

// "Тверь" in the 8-bit encoding.
const std::string kTver = "\xD2\xE2\xE5\xF0\xFC";

// The city of kTverRecord.
TCity Tver() {
  // No two bytes of 0x1234 or of 0x01020304 are equal, so a wrong byte order shows in the record,
  // and the negative year shows whether its sign is kept.
  return City(kTver, 0x1234, -2, 0x01020304, 1.5);
}

// The 72 bytes of Tver(), built by hand, with `filler` wherever a byte means
// nothing.
CityRecord TverRecord(unsigned char filler = 0) {
  CityRecord record;
  // The filler stays in bytes 6 to 50 after the five-letter name, in byte 51, and in 54 and 55
  // before the year; the assignments below overwrite the rest.
  record.fill(filler);
  record[0] = 5;
  for (std::size_t i = 0; i < kTver.size(); ++i) record[1 + i] = kTver[i];
  record[52] = 0x34, record[53] = 0x12;                                        // phone code
  record[56] = 0xFE, record[57] = 0xFF, record[58] = 0xFF, record[59] = 0xFF;  // year -2
  record[60] = 0x04, record[61] = 0x03, record[62] = 0x02, record[63] = 0x01;  // population
  // As a double 1.5 is 0x3FF8000000000000, so in little-endian order six zero bytes come first and
  // F8 3F last. The zeros are set because the filler may be something else.
  for (std::size_t i = 64; i < 70; ++i) record[i] = 0;                         // 1.5
  record[70] = 0xF8, record[71] = 0x3F;
  return record;
}

std::string Bytes(const CityRecord& record) {
  return std::string(record.begin(), record.end());
}

TEST(CityRecord, IsWrittenFieldByFieldLittleEndianWithZerosInTheGaps) {
  EXPECT_THAT(EncodeCity(Tver()), ElementsAreArray(TverRecord(0)));
}

TEST(CityRecord, ReadingIgnoresTheGapsAndTheBytesAfterTheName) {
  EXPECT_EQ(DecodeCity(TverRecord(0)), Tver());
  EXPECT_EQ(DecodeCity(TverRecord(0xAA)), Tver());
  EXPECT_EQ(DecodeCity(TverRecord(0xFF)), Tver());
}

TEST(CityRecord, ANameLongerThanItsRoomIsDamage) {
  CityRecord record = TverRecord();
  // Fifty is the last length that fits: the name is then its five letters and the 45 zero bytes
  // after them. 51 would take in the gap byte and 255 would run past the record, so both must
  // throw.
  for (const unsigned char length : {50, 51, 255}) {
    SCOPED_TRACE(int{length});
    record[0] = length;
    if (length <= kNameCapacity) {
      EXPECT_EQ(DecodeCity(record).Name.length, length);
    } else {
      EXPECT_THAT([&] { DecodeCity(record); },
                  ThrowsMessage<EInOutError>("Read beyond end of file"));
    }
  }
}

TEST(DatabaseFile, KeepsEveryCityBitForBit) {
  const double inf = std::numeric_limits<double>::infinity();
  // Edge values: names that are empty, full or hold NULs, the 32-bit limits, and doubles that are
  // easily changed on the way. The NaN is built from its bits because it is a signalling one with
  // a payload; -0.0 equals 0.0 by value, so only its sign bit tells them apart.
  const Cities cities = ListOf({
      City(""),
      City(std::string(50, '\xC0'), 65535, -1147, -1, 0.1),
      City(std::string("\0a\0", 3), 0, std::numeric_limits<std::int32_t>::min(),
           std::numeric_limits<std::int32_t>::max(), -0.0),
      City("inf", 1, 2, 3, inf),
      City("-inf", 1, 2, 3, -inf),
      City("nan", 1, 2, 3, std::bit_cast<double>(std::uint64_t{0xFFF4'0000'0000'1234})),
      City("subnormal", 1, 2, 3, 4.9e-324),
      Tver(),
  });
  const ScratchDirectory scratch;
  const std::u16string path = TypedPath(scratch / "City.dat");
  SaveCities(TestFileSystem(), path, cities);
  const std::string image = *ReadFile(scratch / "City.dat");
  ASSERT_EQ(image.size(), cities.All().size() * city_record::kSize);
  EXPECT_EQ(scratch.Entries(), std::vector<std::string>{"City.dat"}) << "nothing left beside it";
  // Tver() is the eighth city, so its record starts at byte 7 * 72 = 504, with no header before
  // the first one.
  EXPECT_EQ(image.substr(7 * city_record::kSize), Bytes(TverRecord()));
  EXPECT_EQ(Contents(LoadCities(TestFileSystem(), path)), Contents(cities));
}

TEST(DatabaseFile, AnEmptyListIsAnEmptyFile) {
  const ScratchDirectory scratch;
  SaveCities(TestFileSystem(), TypedPath(scratch / "City.dat"), Cities());
  EXPECT_EQ(ReadFile(scratch / "City.dat"), "");
  EXPECT_EQ(LoadCities(TestFileSystem(), TypedPath(scratch / "City.dat")).Count(), 0);
}

TEST(DatabaseFile, ACutFileLoadsItsWholeRecordsOnly) {
  const std::vector<TCity> cities = {Tver(), City("A", 1), City(std::string(50, 'z'), 2)};
  const ScratchDirectory scratch;
  SaveCities(TestFileSystem(), TypedPath(scratch / "City.dat"), ListOf(cities));
  const std::string image = *ReadFile(scratch / "City.dat");
  // Every cut from 0 to 216 bytes is tried. The division rounds down: 143 bytes give one city, 144
  // give two, and a partial record is dropped without an error.
  for (std::size_t length = 0; length <= image.size(); ++length) {
    SCOPED_TRACE(length);
    WriteFile(scratch / "City.dat", image.substr(0, length));
    const std::size_t whole = length / city_record::kSize;
    EXPECT_EQ(Contents(LoadCities(TestFileSystem(), TypedPath(scratch / "City.dat"))),
              std::vector<TCity>(cities.begin(), cities.begin() + whole));
  }
}

TEST(DatabaseFile, LoadsFilesWrittenElsewhere) {
  const ScratchDirectory scratch;
  WriteFile(scratch / "City.dat", Bytes(TverRecord(0x5A)) + Bytes(TverRecord(0xFF)));
  EXPECT_EQ(Contents(LoadCities(TestFileSystem(), TypedPath(scratch / "City.dat"))),
            (std::vector{Tver(), Tver()}));
}

// A file that cannot be read whole fails as a whole. What the file system
// itself refuses differs by platform: files_posix_test.cpp, storage_windows_test.cpp.
TEST(DatabaseFile, RefusesWhatItCannotLoad) {
  CityRecord damaged = TverRecord();
  damaged[0] = 51;
  struct Case {
    const char* what;
    std::function<void(const ScratchDirectory&)> prepare;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"a missing file", [](const ScratchDirectory&) {}, "The specified file was not found"},
      {"a damaged last record",
       [&](const ScratchDirectory& dir) {
         // A sound record comes first, so a loader that returned what it had read so far would
         // fail here.
         WriteFile(dir / "City.dat", Bytes(TverRecord()) + Bytes(damaged));
       },
       "Read beyond end of file"},
  };
  for (const Case& c : cases) {
    for (const LoadWay way : {LoadWay::kQuickest, LoadWay::kRecordByRecord}) {
      SCOPED_TRACE(c.what);
      const ScratchDirectory scratch;
      c.prepare(scratch);
      EXPECT_THAT([&] { LoadCities(TestFileSystem(), TypedPath(scratch / "City.dat"), way); },
                  ThrowsMessage<EInOutError>(c.message));
    }
  }
}

// Records of random bytes, names of every length, over several blocks: the
// list read in place must be the one decoded record by record, and a name
// too long for its room deep in the file is damage either way.
TEST(DatabaseFile, ReadsInPlaceWhatItDecodesRecordByRecord) {
  std::mt19937 random(20261215);
  std::string image;
  for (int i = 0; i < 5000; ++i) {
    CityRecord record;
    for (unsigned char& byte : record) byte = static_cast<unsigned char>(random());
    // A random byte would exceed 50 in 205 of 256 cases and make the record damage, so the length
    // is drawn again from 0 to 50.
    record[city_record::kNameLengthOffset] =
        static_cast<unsigned char>(random() % (kNameCapacity + 1));
    image += Bytes(record);
  }
  const ScratchDirectory scratch;
  const std::u16string path = TypedPath(scratch / "City.dat");
  WriteFile(scratch / "City.dat", image);
  EXPECT_EQ(Contents(LoadCities(TestFileSystem(), path, LoadWay::kQuickest)),
            Contents(LoadCities(TestFileSystem(), path, LoadWay::kRecordByRecord)));

  // One past the limit, in the record that starts at byte 4321 * 72 = 311112; the records before
  // it are sound.
  image[4321 * city_record::kSize + city_record::kNameLengthOffset] = kNameCapacity + 1;
  WriteFile(scratch / "City.dat", image);
  for (const LoadWay way : {LoadWay::kQuickest, LoadWay::kRecordByRecord}) {
    EXPECT_THAT([&] { LoadCities(TestFileSystem(), path, way); },
                ThrowsMessage<EInOutError>("Read beyond end of file"));
  }
}

TEST(DatabaseFile, RefusesMoreCitiesThanAListCanHold) {
  const ScratchDirectory scratch;
  WriteFile(scratch / "City.dat", "");
  // Widened before the addition, since 2147483647 + 1 does not fit a 32-bit int. That many records
  // make a file of 144 GiB.
  const std::uintmax_t records = std::uintmax_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::error_code error;
  // A sparse file: nothing of it is ever read.
  std::filesystem::resize_file(scratch / "City.dat", records * city_record::kSize, error);
  if (error) GTEST_SKIP() << "no room for a sparse file: " << error.message();
  EXPECT_THAT([&] { LoadCities(TestFileSystem(), TypedPath(scratch / "City.dat")); },
              ThrowsMessage<EOutOfMemory>("Out of memory"));
}

}  // namespace
}  // namespace tarvila::test
