/*
 * Reads, writes and closes Windows handles, reporting failures as native error codes; reads and
 * writes share one size cap, so WriteAll loops while ReadSome may return less than asked.
 */
#include "platform/handles_windows.h"

#include <algorithm>

namespace tarvila::platform {

namespace {

// One call moves at most this much, as ReadFile and WriteFile count in DWORDs.
constexpr std::size_t kMostPerCall = 1 << 30;

DWORD OneCallSize(std::size_t size) {
  return static_cast<DWORD>(std::min(size, kMostPerCall));
}

}  // namespace

void UniqueHandle::Reset(HANDLE handle) noexcept {
  const HANDLE old = std::exchange(handle_, handle);
  if (old == INVALID_HANDLE_VALUE || old == nullptr) return;
  // CloseHandle may overwrite the thread's last error, which a caller may still need to read after
  // the reset.
  const DWORD error = GetLastError();
  CloseHandle(old);
  SetLastError(error);
}

int UniqueHandle::Close() {
  const HANDLE handle = Release();
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return ERROR_INVALID_HANDLE;
  return CloseHandle(handle) ? 0 : static_cast<int>(GetLastError());
}

int WriteAll(HANDLE handle, const char* bytes, std::size_t size) {
  while (size > 0) {
    DWORD count = 0;
    if (!WriteFile(handle, bytes, OneCallSize(size), &count, nullptr)) {
      return static_cast<int>(GetLastError());
    }
    // A request of 2.5 GiB takes at least three calls: 1, 1 and 0.5 GiB.
    bytes += count;
    size -= count;
  }
  return 0;
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  // NUL is a character device too; only a console also has a mode.
  return GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode) != 0;
}

ByteSource::ReadResult ReadSome(HANDLE handle, char* buffer, std::size_t capacity) {
  DWORD count = 0;
  if (!ReadFile(handle, buffer, OneCallSize(capacity), &count, nullptr)) {
    return {0, static_cast<int>(GetLastError())};
  }
  // At the end of a disk file ReadFile succeeds with count 0, giving {0, 0}.
  return {count, 0};
}

}  // namespace tarvila::platform
