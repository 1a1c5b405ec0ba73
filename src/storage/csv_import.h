// Reading cities from CSV: what the export writes, and what spreadsheets
// save. Columns are found by the header's names, English or Russian, in any
// case and order; all five are needed, and others are ignored. "," or ";"
// between fields, as the header line has it. CR LF or LF; quoted fields
// across lines. Empty lines, and lines of separators only, are skipped.
//
// A file with Russian column names or ";" between fields is in the
// spreadsheet style: a name's one text mark is taken away (csv_format.h).
//
// The text is UTF-8, with a byte order mark or without. A file without the
// mark whose text is not UTF-8 is read in the names' 8-bit encoding, as
// spreadsheets save it; that is decided at the first text that is not
// ASCII, so a file that mixes the two is refused where it changes.
//
// The area takes "." as its decimal separator, and "," where that cannot be
// mistaken: in a ";" file, or quoted in a "," file when the user's decimal
// separator is the comma. An area with both, or either twice, is refused:
// a thousands separator would have to be guessed.
//
// A row whose name or number cannot be held as it is is refused: a name is
// never cut nor given a substitute character, a phone code outside 0 to
// 65535 is not cut to 16 bits, as nobody sees a row's city before it is
// stored.
//
// A row, the header as any other, of more than kMaxRowFields fields or
// kMaxRowBytes bytes (its line end included) is refused: a city's row has
// five short fields, and what a row takes in memory stays small whatever a
// file holds (csv_rows.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cities/city.h"
#include "platform/streams.h"
#include "storage/csv_format.h"
#include "storage/csv_rows.h"
#include "storage/encoded_cities.h"

namespace tarvila {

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

// What the reading knows besides the text.
struct CsvReading {
  // The user's decimal separator.
  char16_t decimal_separator = u'.';
};

// Appends the cities of the CSV text to `cities` while no row has been
// refused; returns the number of refused rows, a bad header counting as one.
// Raises EInOutError when the source fails, EOutOfMemory when the list cannot
// grow.
std::uint64_t ReadCsvCities(platform::ByteSource& source, const NameConversion& names,
                            Cities& cities, CsvListener& listener, const CsvReading& reading = {});
// The same, the cities encoded as they are read, for a list that is only saved.
std::uint64_t ReadCsvCities(platform::ByteSource& source, const NameConversion& names,
                            EncodedCities& cities, CsvListener& listener,
                            const CsvReading& reading = {});

}  // namespace tarvila
