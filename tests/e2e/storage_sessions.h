// "City.dat" as the end-to-end tests build it, independently of the program,
// and the lines with which the storage commands answer.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tarvila::e2e {

// One city's 72 bytes.
inline std::string Record(const std::string& name, std::uint16_t phone_code, std::int32_t year,
                          std::int32_t population, double square, char filler = '\0') {
  std::string record(72, filler);
  record[0] = static_cast<char>(name.size());
  record.replace(1, name.size(), name);
  const auto put = [&](std::size_t offset, std::uint64_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) record[offset + i] = static_cast<char>(value >> (8 * i));
  };
  put(52, phone_code, 2);
  put(56, static_cast<std::uint32_t>(year), 4);
  put(60, static_cast<std::uint32_t>(population), 4);
  put(64, std::bit_cast<std::uint64_t>(square), 8);
  return record;
}

// Cities numbered from 1, "c1" to "c<count>", one block of seven rows each
// when listed.
inline std::string NumberedCities(int count) {
  std::string database;
  // append, not `"c" + std::string&&`: g++ 12 -O3 -Wrestrict false positive (GCC bug 105329).
  for (int i = 1; i <= count; ++i) {
    database += Record(std::string("c").append(std::to_string(i)), 1, 2, 3, 4);
  }
  return database;
}

// A database of `count` cities that differ in their population alone, by
// population ascending or descending: what a sort by population makes of
// the other, changing every record.
inline std::string ByPopulation(int count, bool descending = false) {
  std::string database;
  database.reserve(std::size_t{72} * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    database += Record("city", 1, 2, descending ? count - 1 - i : i, 3);
  return database;
}

inline const std::string kLoaded = "База данных загружена из файла City.dat\r\n";
inline const std::string kSaved = "База данных сохранена в файл City.dat\r\n";
inline const std::string kReadFailed = "Ошибка чтения файла!\r\n";
inline const std::string kWriteFailed = "Ошибка записи в файл!\r\n";
inline const std::string kExportPrompt = "Введите имя файла для экспорта:\r\n";

}  // namespace tarvila::e2e
