// The error kinds the program raises. Every kind derives from Exception; the
// top-level report prints KindName(), ": " and Message() as one line.
#pragma once

#include <exception>
#include <new>
#include <string>
#include <utility>

namespace tarvila {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}

  // The kind's name exactly as the report shows it, e.g. "EInOutError".
  virtual const char* KindName() const noexcept = 0;
  const std::string& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// The codes of the input/output status, each with its own message. 2 to 5
// stand for operating-system failures of those meanings, and
// kOtherSystemFailure for a system failure of any other meaning; the others
// are the program's own. A scoped enumeration, so that a system's native
// number cannot be taken for one of them.
namespace inout_code {
enum class Code {
  kFileNotFound = 2,
  kPathNotFound = 3,  // also a file name longer than 259 characters
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kReadBeyondEnd = 100,
  kDiskFull = 101,
  kInvalidNumericInput = 106,
  // No number of the table: its message names the system's own number.
  kOtherSystemFailure = -1,
};
using enum Code;
}  // namespace inout_code

// A stream or file failure, or a rejected number answer.
class EInOutError : public Exception {
 public:
  // A failure the program found itself, with the message of its code.
  // System failures are made by FromSystemError, which keeps their number.
  explicit EInOutError(inout_code::Code code);
  // The same, with the program's own reason for the user, such as what is
  // wrong with a damaged file.
  EInOutError(inout_code::Code code, std::u16string reason);

  // A failure reported by the operating system with its native code. The
  // platform decides which native codes mean "file not found" and the like;
  // any other is kOtherSystemFailure, "I/O error <native code>", even where
  // its number is that of a code of the table.
  static EInOutError FromSystemError(int native_code);

  const char* KindName() const noexcept override { return "EInOutError"; }
  // What the failure means; the system's number is SystemCode's.
  inout_code::Code Code() const noexcept { return code_; }
  // The system's own code of the failure; 0 where the program found it.
  int SystemCode() const noexcept { return system_code_; }
  // The program's own reason; empty where there is none.
  const std::u16string& Reason() const noexcept { return reason_; }

 private:
  EInOutError(inout_code::Code code, int system_code);
  inout_code::Code code_;
  int system_code_ = 0;
  std::u16string reason_;
};

class EZeroDivide : public Exception {
 public:
  EZeroDivide() : Exception("Floating point division by zero") {}
  const char* KindName() const noexcept override { return "EZeroDivide"; }
};

class EInvalidOp : public Exception {
 public:
  EInvalidOp() : Exception("Invalid floating point operation") {}
  const char* KindName() const noexcept override { return "EInvalidOp"; }
};

class EOverflow : public Exception {
 public:
  EOverflow() : Exception("Floating point overflow") {}
  const char* KindName() const noexcept override { return "EOverflow"; }
};

class EOutOfMemory : public Exception {
 public:
  EOutOfMemory() : Exception("Out of memory") {}
  const char* KindName() const noexcept override { return "EOutOfMemory"; }
};

// Calls `allocate` and returns what it returns, raising EOutOfMemory in place
// of the std::bad_alloc by which the standard containers say there is no room.
template <typename Allocate>
decltype(auto) AllocateOrRaise(Allocate&& allocate) {
  try {
    return std::forward<Allocate>(allocate)();
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
}

// Why an operation failed, in the user's language, for a line on standard
// error: the program's own reason, else the system's description of its
// code, else the error's message.
std::u16string FailureReason(const std::exception& failure);

}  // namespace tarvila
