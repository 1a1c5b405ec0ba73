/*
 * Turns failures into two texts: the fixed message an EInOutError carries, and the fuller reason
 * that FailureReason finds for any exception. A system's error number is first classified into one
 * of the program's codes, which picks the message. The number stays in the exception, so that its
 * description can be looked up later.
 */
#include "console/errors.h"

#include <new>
#include <string_view>

#include "platform/system.h"

namespace tarvila {

namespace {

std::string InOutMessage(inout_code::Code code, int system_code) {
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
    case inout_code::kOtherSystemFailure:
      break;
  }
  // The one message that shows the number: an unclassified 1234 gives "I/O error 1234".
  return "I/O error " + std::to_string(system_code);
}

inout_code::Code CodeOfSystemError(int native_code) {
  switch (platform::ClassifySystemError(native_code)) {
    case platform::SystemError::kFileNotFound:
      return inout_code::kFileNotFound;
    case platform::SystemError::kPathNotFound:
      return inout_code::kPathNotFound;
    case platform::SystemError::kTooManyOpenFiles:
      return inout_code::kTooManyOpenFiles;
    case platform::SystemError::kAccessDenied:
      return inout_code::kAccessDenied;
    case platform::SystemError::kOther:
      break;
  }
  return inout_code::kOtherSystemFailure;
}

}  // namespace

EInOutError::EInOutError(inout_code::Code code, int system_code)
    : Exception(InOutMessage(code, system_code)), code_(code), system_code_(system_code) {}

// System code 0 means that no system call failed, so FailureReason asks for no system description.
EInOutError::EInOutError(inout_code::Code code) : EInOutError(code, 0) {}

EInOutError::EInOutError(inout_code::Code code, std::u16string reason) : EInOutError(code) {
  reason_ = std::move(reason);
}

EInOutError EInOutError::FromSystemError(int native_code) {
  return EInOutError(CodeOfSystemError(native_code), native_code);
}

// The most specific source wins: a given reason, then the system's description, then lack of
// memory, then the exception's own message. An EInOutError with neither reason nor system code
// falls through to that message, such as "Invalid numeric input".
std::u16string FailureReason(const std::exception& failure) {
  if (const auto* inout = dynamic_cast<const EInOutError*>(&failure)) {
    if (!inout->Reason().empty()) return inout->Reason();
    if (inout->SystemCode() != 0) return platform::DescribeSystemError(inout->SystemCode());
  }
  if (dynamic_cast<const EOutOfMemory*>(&failure) ||
      dynamic_cast<const std::bad_alloc*>(&failure)) {
    return u"недостаточно памяти";
  }
  const std::string_view message = failure.what();
  // Each byte becomes one UTF-16 unit, which holds for ASCII messages only.
  return std::u16string(message.begin(), message.end());
}

}  // namespace tarvila
