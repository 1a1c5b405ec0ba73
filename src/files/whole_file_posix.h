// A small file read whole into memory, such as a user's settings or the
// command history: opened without waiting for anyone, and taken only where
// it is a regular file, so that a pipe, a terminal or a device put in its
// place can neither hold the program nor feed it for ever.
#pragma once

#include <string>

namespace tarvila::files {

// Appends the rest of `fd`, from where it stands, to `bytes`; returns 0, or
// the errno of the read that failed, `bytes` then holding what came before.
int ReadToEnd(int fd, std::string& bytes);

// Appends the whole of the regular file at `path` to `bytes`. Returns 0, or
// the errno of the call that failed (ENOENT where there is no file), EINVAL
// for what is no regular file, which is not read; `bytes` then holds what was
// read before the failure.
int ReadWholeRegularFile(const std::string& path, std::string& bytes);

}  // namespace tarvila::files
