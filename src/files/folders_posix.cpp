/*
 * Finds a file's folder from the path's text alone and syncs it through a descriptor of its own.
 */
#include "files/folders_posix.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/unique_fd_posix.h"

namespace tarvila::files {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // For "/a" the slash is at 0, and substr would give an empty path.
  return slash == 0 ? "/" : path.substr(0, slash);
}

int SyncFolderOf(const std::string& path) {
  platform::UniqueFd folder(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return errno;
  // Saved before Close, which may change errno.
  const int error = ::fsync(folder.get()) == 0 ? 0 : errno;
  const int close_error = folder.Close();
  return error != 0 ? error : close_error;
}

}  // namespace tarvila::files
