// The file system as the storage tests reach it.
#pragma once

#include <string>

#include "platform/files.h"

namespace tarvila::testing {

// File names are typed in UTF-8.
inline const platform::FileSystem& TestFileSystem() {
  static const platform::SystemFileSystem files("UTF-8");
  return files;
}

// A path made only of ASCII characters, such as one inside a scratch
// directory, as the user would type it.
inline std::u16string TypedPath(const std::string& ascii_path) {
  return std::u16string(ascii_path.begin(), ascii_path.end());
}

}  // namespace tarvila::testing
