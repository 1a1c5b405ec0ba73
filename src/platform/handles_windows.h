// The system calls on a handle, shared by files and the standard streams:
// ReadFile and WriteFile count in DWORDs, and a write may take fewer bytes
// than it was given.
#pragma once

#include <windows.h>

#include <cstddef>

#include "platform/streams.h"

namespace tarvila::platform {

// Writes every byte; returns 0, or the error of the call that failed.
int WriteAll(HANDLE handle, const char* bytes, std::size_t size);

// Whether the handle is a console: a character device that answers the
// console's calls. Another character device, such as NUL, is a file.
bool IsConsole(HANDLE handle);

// One read of at most `capacity` bytes (less where it exceeds one call's count).
ByteSource::ReadResult ReadSome(HANDLE handle, char* buffer, std::size_t capacity);

}  // namespace tarvila::platform
