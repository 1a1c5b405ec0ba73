#include "files/extended_attributes_posix.h"

#include <errno.h>
#include <sys/xattr.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace tarvila::files {

namespace {

// Asks for the size first, then for the bytes, again while another process
// grows them in between.
template <typename Call>
std::optional<std::string> FetchSized(Call call, int& error) {
  for (;;) {
    const ssize_t size = call(nullptr, 0);
    if (size < 0) break;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    const ssize_t got = call(bytes.data(), bytes.size());
    if (got >= 0) {
      bytes.resize(static_cast<std::size_t>(got));
      return bytes;
    }
    if (errno != ERANGE) break;
  }
  error = errno;
  return std::nullopt;
}

// The names of the file's attributes; none on a file system without them.
std::optional<std::vector<std::string>> Names(int fd, int& error) {
  const auto list = [fd](char* buffer, std::size_t size) { return flistxattr(fd, buffer, size); };
  const std::optional<std::string> joined = FetchSized(list, error);
  if (!joined) {
    if (error != ENOTSUP) return std::nullopt;
    error = 0;
    return std::vector<std::string>{};
  }
  std::vector<std::string> names;
  for (std::size_t start = 0; start < joined->size();) {
    const std::size_t end = joined->find('\0', start);
    names.push_back(joined->substr(start, end - start));
    start = end == std::string::npos ? joined->size() : end + 1;
  }
  return names;
}

std::optional<std::string> Value(int fd, const std::string& name, int& error) {
  const auto get = [&](char* buffer, std::size_t size) {
    return fgetxattr(fd, name.c_str(), buffer, size);
  };
  return FetchSized(get, error);
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Sets the attribute only where its value differs: a label the system gave
// the new file already may be one this process could not set.
int CopyOne(int from, int to, const std::string& name) {
  int error = 0;
  const std::optional<std::string> value = Value(from, name, error);
  if (!value) return error;
  int unused = 0;
  if (Value(to, name, unused) == value) return 0;
  return fsetxattr(to, name.c_str(), value->data(), value->size(), 0) == 0 ? 0 : errno;
}

}  // namespace

int CopyExtendedAttributes(int from, int to) {
  int error = 0;
  const std::optional<std::vector<std::string>> wanted = Names(from, error);
  if (!wanted) return error;
  const std::optional<std::vector<std::string>> present = Names(to, error);
  if (!present) return error;
  for (const std::string& name : *present) {
    if (!Contains(*wanted, name) && fremovexattr(to, name.c_str()) != 0) return errno;
  }
  for (const std::string& name : *wanted) {
    if (const int copy_error = CopyOne(from, to, name)) return copy_error;
  }
  return 0;
}

bool IsAttributeRefusal(int error) {
  return error == ENOTSUP || error == EPERM || error == EACCES || error == EINVAL ||
         error == ERANGE || error == E2BIG || error == ENODATA;
}

}  // namespace tarvila::files
