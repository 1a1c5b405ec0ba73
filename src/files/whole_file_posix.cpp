/*
 * Both functions end in one loop that appends blocks until a read gives no bytes; the one taking a
 * path first checks what it opened.
 */
#include "files/whole_file_posix.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/descriptors_posix.h"
#include "platform/unique_fd_posix.h"

namespace tarvila::files {

int ReadToEnd(int fd, std::string& bytes) {
  char block[16 * 1024];
  for (;;) {
    const platform::ByteSource::ReadResult read = platform::ReadSome(fd, block, sizeof block);
    if (read.error != 0) return read.error;
    if (read.count == 0) return 0;
    bytes.append(block, read.count);
  }
}

int ReadWholeRegularFile(const std::string& path, std::string& bytes) {
  // O_NONBLOCK: opening a pipe waits for no writer.
  const platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) return errno;
  struct stat status {};
  // Asks the open descriptor, not the path, so the file checked is the file read even if the name
  // is replaced meanwhile.
  if (::fstat(fd.get(), &status) != 0) return errno;
  if (!S_ISREG(status.st_mode)) return EINVAL;
  return ReadToEnd(fd.get(), bytes);
}

}  // namespace tarvila::files
