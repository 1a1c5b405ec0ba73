// What the storage commands make of a failed file operation.
#pragma once

#include <cstddef>
#include <string_view>

#include "console/errors.h"
#include "platform/streams.h"

namespace tarvila {

// The one line with which saving and exporting answer any failure.
inline constexpr std::u16string_view kWriteFailed = u"Ошибка записи в файл!";

// Raises the failure that a file operation reported with its native code.
inline void CheckFileOperation(int native_error) {
  if (native_error != 0) throw EInOutError::FromSystemError(native_error);
}

// Fills the buffer whole, or raises EInOutError. A file that ends first has
// shrunk since its size was taken.
inline void ReadExactly(platform::ByteSource& file, unsigned char* buffer, std::size_t size) {
  while (size > 0) {
    const auto [count, error] = file.Read(reinterpret_cast<char*>(buffer), size);
    CheckFileOperation(error);
    if (count == 0) throw EInOutError(inout_code::kReadBeyondEnd, u"файл стал короче при чтении");
    buffer += count;
    size -= count;
  }
}

}  // namespace tarvila
