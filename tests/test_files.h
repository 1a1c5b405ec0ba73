// The file system as the storage tests reach it.
#pragma once

#include <string>

#include "cities/city.h"
#include "files/files.h"
#include "storage/database_file.h"

namespace tarvila::test {

// File names are typed in UTF-8.
inline const files::FileSystem& TestFileSystem() {
  static const files::SystemFileSystem files("UTF-8");
  return files;
}

// A path made only of ASCII characters, such as one inside a scratch
// directory, as the user would type it.
inline std::u16string TypedPath(const std::string& ascii_path) {
  return std::u16string(ascii_path.begin(), ascii_path.end());
}

// The bytes a database file holds for `cities`.
inline std::string DatabaseImage(const Cities& cities) {
  std::string image;
  for (const TCity& city : cities.All()) {
    const CityRecord record = EncodeCity(city);
    image.append(record.begin(), record.end());
  }
  return image;
}

}  // namespace tarvila::test
