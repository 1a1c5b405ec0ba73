// Reading cities from CSV: what the export writes, and what spreadsheets
// save. Columns are found by the header's names in any order; all five are
// needed, and others are ignored. "," or ";" between fields, as the header
// line has it; with ";", a decimal comma in the area. A UTF-8 byte order mark
// or none; CR LF or LF; quoted fields across lines. Empty lines are skipped.
//
// A row whose name or number cannot be held as it is is refused: a name is
// never cut nor given a substitute character, a phone code outside 0 to
// 65535 is not cut to 16 bits, as nobody sees a row's city before it is
// stored.
//
// A row, the header as any other, of more than kMaxRowFields fields or
// kMaxRowBytes bytes (its line end included) is refused: a city's row has
// five short fields, and what a row takes in memory stays small whatever a
// file holds. Of a row only the fields of the five columns are kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cities/city.h"
#include "platform/streams.h"
#include "storage/csv_format.h"

namespace tarvila {

namespace csv {
inline constexpr std::size_t kMaxRowFields = 1000;
inline constexpr std::size_t kMaxRowBytes = 1024 * 1024;
}  // namespace csv

// Hears what the reading finds, line by line. Lines count from 1, the
// header's; a row is named by the line on which it starts.
class CsvListener {
 public:
  virtual ~CsvListener() = default;
  virtual void Refused(std::uint64_t line, std::u16string_view reason) = 0;
  // The header's columns that hold nothing of a city, once: the names of
  // the first few of them in their order, and how many there are in all.
  virtual void IgnoredColumns(const std::vector<std::u16string>& first_names,
                              std::size_t count) = 0;
};

// Appends the cities of the CSV text to `cities` while no row has been
// refused; returns the number of refused rows, a bad header counting as one.
// Raises EInOutError when the source fails, EOutOfMemory when the list cannot
// grow.
std::uint64_t ReadCsvCities(platform::ByteSource& source, const NameConversion& names,
                            Cities& cities, CsvListener& listener);

}  // namespace tarvila
