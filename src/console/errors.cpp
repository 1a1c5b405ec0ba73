#include "console/errors.h"

#include "platform/system.h"

namespace tarvila {

namespace {

std::string InOutMessage(int code) {
  switch (code) {
    case inout_code::kFileNotFound:
      return "The specified file was not found";
    case inout_code::kPathNotFound:
      // The placeholder is part of the message as users have always seen it.
      return "Invalid file name - %s";
    case inout_code::kTooManyOpenFiles:
      return "Too many open files";
    case inout_code::kAccessDenied:
      return "File access denied";
    case inout_code::kReadBeyondEnd:
      return "Read beyond end of file";
    case inout_code::kDiskFull:
      return "Disk full";
    case inout_code::kInvalidNumericInput:
      return "Invalid numeric input";
    default:
      return "I/O error " + std::to_string(code);
  }
}

}  // namespace

EInOutError::EInOutError(int code) : EInOutError(code, InOutMessage(code)) {}

EInOutError EInOutError::FromSystemError(int native_code) {
  switch (platform::ClassifySystemError(native_code)) {
    case platform::SystemError::kFileNotFound:
      return EInOutError(inout_code::kFileNotFound);
    case platform::SystemError::kPathNotFound:
      return EInOutError(inout_code::kPathNotFound);
    case platform::SystemError::kTooManyOpenFiles:
      return EInOutError(inout_code::kTooManyOpenFiles);
    case platform::SystemError::kAccessDenied:
      return EInOutError(inout_code::kAccessDenied);
    case platform::SystemError::kOther:
      break;
  }
  return EInOutError(native_code, "I/O error " + std::to_string(native_code));
}

}  // namespace tarvila
