// The system calls on a handle, shared by files and the standard streams:
// ReadFile and WriteFile count in DWORDs, and a write may take fewer bytes
// than it was given.
#pragma once

#include <windows.h>

#include <cstddef>
#include <utility>

#include "platform/streams.h"

namespace tarvila::platform {

// The one owner of a handle, as UniqueFd is of a descriptor: it closes the
// handle when it goes, quietly; a caller who must know that the close
// succeeded calls Close and checks.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  // Takes `handle`, or nothing where it is INVALID_HANDLE_VALUE or null
  // (the two ways the system's calls say that they made none).
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  ~UniqueHandle() { Reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.Release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  // INVALID_HANDLE_VALUE where it holds none.
  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }

  // Gives the handle up to the caller, who closes it from then on.
  HANDLE Release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
  // Closes the handle it holds, quietly, and takes `handle` instead. The
  // last error stays as it was, so that a failure noted before is still
  // there to read.
  void Reset(HANDLE handle = INVALID_HANDLE_VALUE) noexcept;
  // Closes the handle; returns 0, or the error of the close
  // (ERROR_INVALID_HANDLE where it held none). Holds none afterwards.
  int Close();

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Writes every byte; returns 0, or the error of the call that failed.
int WriteAll(HANDLE handle, const char* bytes, std::size_t size);

// Whether the handle is a console: a character device that answers the
// console's calls. Another character device, such as NUL, is a file.
bool IsConsole(HANDLE handle);

// One read of at most `capacity` bytes (less where it exceeds one call's count).
ByteSource::ReadResult ReadSome(HANDLE handle, char* buffer, std::size_t capacity);

}  // namespace tarvila::platform
