// What the storage commands make of a failed file operation.
#pragma once

#include <string_view>

#include "console/errors.h"

namespace tarvila {

// The one line with which saving and exporting answer any failure.
inline constexpr std::u16string_view kWriteFailed = u"Ошибка записи в файл!";

// Raises the failure that a file operation reported with its native code.
inline void CheckFileOperation(int native_error) {
  if (native_error != 0) throw EInOutError::FromSystemError(native_error);
}

}  // namespace tarvila
