// The system calls on a descriptor, retried as POSIX asks: a signal may cut a
// call short, and a write may take fewer bytes than it was given. Files and
// the standard streams share them.
#pragma once

#include <cstddef>

#include "platform/streams.h"

namespace tarvila::platform {

// Writes every byte, waiting where the descriptor is non-blocking and full;
// returns 0, or the errno of the call that failed.
int WriteAll(int fd, const char* bytes, std::size_t size);

// One read, started again when a signal interrupts it before it reads
// anything, and waiting where the descriptor is non-blocking and empty.
ByteSource::ReadResult ReadSome(int fd, char* buffer, std::size_t capacity);

}  // namespace tarvila::platform
