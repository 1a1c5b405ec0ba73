// A directory of a test's own, and the files in it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarvila::test {

// A fresh directory under the system's temporary folder, removed with
// everything in it when the object goes.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }
  // The path of `name` inside the directory.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // The names of the entries, sorted.
  std::vector<std::string> Entries() const;

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::string& bytes);
// The whole content; empty when the file cannot be read.
std::optional<std::string> ReadFile(const std::string& path);

}  // namespace tarvila::test
