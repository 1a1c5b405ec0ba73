// The database file "City.dat" and the "read"/"open" and "write"/"save"
// commands.
//
// The file is a headerless run of 72-byte records, one per city in list
// order. The number of cities is the file's size divided by 72; bytes after
// the last whole record belong to no city, and an empty file holds none.
// Every number is little-endian; each field sits at its natural alignment:
//
//   offset  size  content
//        0     1  length of the name in bytes, 0 to 50
//        1    50  the name, 8-bit text; the bytes after its length mean nothing
//       51     1  gap
//       52     2  phone code, unsigned
//       54     2  gap
//       56     4  year, signed, two's complement
//       60     4  population in thousands, signed, two's complement
//       64     8  area in square kilometres, IEEE 754 double
//
// Readers ignore the gaps and the name's unused bytes, which files written
// elsewhere fill with anything; this writer puts zeros there.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "cities/city.h"
#include "console/dialogue.h"
#include "files/files.h"
#include "storage/encoded_cities.h"
#include "storage/rollback_journal.h"

namespace tarvila {

namespace city_record {
inline constexpr std::size_t kNameLengthOffset = 0;
inline constexpr std::size_t kNameOffset = 1;
inline constexpr std::size_t kPhoneCodeOffset = 52;
inline constexpr std::size_t kYearOffset = 56;
inline constexpr std::size_t kPopulationOffset = 60;
inline constexpr std::size_t kSquareOffset = 64;
inline constexpr std::size_t kSize = 72;
}  // namespace city_record

using CityRecord = std::array<unsigned char, city_record::kSize>;

inline constexpr std::u16string_view kDatabaseFileName = u"City.dat";

CityRecord EncodeCity(const TCity& city);
// Raises EInOutError when the record is damaged: its name is longer than a
// name can be.
TCity DecodeCity(std::span<const unsigned char, city_record::kSize> record);

// How records become cities: where the list holds a city in the very bytes
// of its record, they are read straight into the list and only the names'
// lengths checked; record by record through DecodeCity is the plain way,
// which the tests hold the quick one to.
enum class LoadWay { kQuickest, kRecordByRecord };

// Every function here that opens the file first undoes a save in place that
// did not end, where its journal lies beside the file (rollback_journal.h),
// and tells `notes` so.

// All cities of the file, or a failure raised: EInOutError for the file,
// EOutOfMemory for the list.
Cities LoadCities(const files::FileSystem& files, std::u16string_view path,
                  LoadWay way = LoadWay::kQuickest, const FileNotes& notes = {});
// The same for what only reads the cities, as an export: the file is opened
// for reading only, so that a file the user may not write is read too, as
// long as no journal has to be put back into it.
Cities LoadCitiesToRead(const files::FileSystem& files, std::u16string_view path,
                        const FileNotes& notes = {});
// Replaces the file's content with the cities, or raises EInOutError; see
// ReplaceFileContent for what a failure leaves. Written in place, the file
// is guarded by a journal.
void SaveCities(const files::FileSystem& files, std::u16string_view path, const Cities& cities,
                const FileNotes& notes = {});
void SaveCities(const files::FileSystem& files, std::u16string_view path,
                const EncodedCities& cities, const FileNotes& notes = {});
// Appends `added` to the cities of the file at `path`, made where it does
// not exist, or raises as LoadCities and SaveCities do. The file is held
// against other saves and loads from before it is read to the end of the
// save, so that two at once each keep what the other added.
void AppendCities(const files::FileSystem& files, std::u16string_view path, const Cities& added,
                  const FileNotes& notes = {});
void AppendCities(const files::FileSystem& files, std::u16string_view path,
                  const EncodedCities& added, const FileNotes& notes = {});

// "read"/"open": replaces the list with the cities of the database file at
// `path`, or keeps it as it was when the file cannot be read whole. True when
// it was read. The dialogue names the file "City.dat" whatever its path, as
// scripts expect its lines; the diagnostics, a failure's and the notes',
// name the path.
bool OpenFile(Dialogue& dialogue, const files::FileSystem& files, Cities& cities,
              std::u16string_view path = kDatabaseFileName);
// "write"/"save": stores the list in the database file at `path`, or says it
// could not. True when it was stored.
bool SaveFile(Dialogue& dialogue, const files::FileSystem& files, const Cities& cities,
              std::u16string_view path = kDatabaseFileName);

}  // namespace tarvila
