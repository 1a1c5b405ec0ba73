// What the POSIX standard streams offer beside streams.h: their byte
// channels over other descriptors, such as the user's terminal.
#pragma once

#include <memory>

#include "platform/streams.h"
#include "platform/unique_fd_posix.h"

namespace tarvila::platform {

// A sink that writes to `fd` as the standard streams write to theirs, and
// closes it when dropped.
std::unique_ptr<ByteSink> OwnedDescriptorSink(UniqueFd fd);

}  // namespace tarvila::platform
