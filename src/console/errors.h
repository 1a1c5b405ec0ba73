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

// Codes of the input/output status. 2 to 5 stand for operating-system failures
// of those meanings; the others are the program's own.
namespace inout_code {
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;  // also a file name longer than 259 characters
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kReadBeyondEnd = 100;
inline constexpr int kDiskFull = 101;
inline constexpr int kInvalidNumericInput = 106;
}  // namespace inout_code

// A stream or file failure, or a rejected number answer.
class EInOutError : public Exception {
 public:
  // The message is chosen by the code table; unknown codes give "I/O error <code>".
  explicit EInOutError(int code);
  // The same, with the program's own reason for the user, such as what is
  // wrong with a damaged file.
  EInOutError(int code, std::u16string reason);

  // A failure reported by the operating system with its native code. The
  // platform decides which native codes mean "file not found" and the like, so
  // a native code that merely shares a number with a table entry still reads
  // "I/O error <code>".
  static EInOutError FromSystemError(int native_code);

  const char* KindName() const noexcept override { return "EInOutError"; }
  int Code() const noexcept { return code_; }
  // The system's own code of the failure; 0 where the program found it.
  int SystemCode() const noexcept { return system_code_; }
  // The program's own reason; empty where there is none.
  const std::u16string& Reason() const noexcept { return reason_; }

 private:
  EInOutError(int code, std::string message, int system_code)
      : Exception(std::move(message)), code_(code), system_code_(system_code) {}
  int code_;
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
