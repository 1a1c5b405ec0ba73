// Another program's lock on a file, held while the program under test runs:
// the native program's own kind, flock. The Windows program's locks are byte
// ranges, which wine keeps as POSIX record locks too, so that programs beside
// wine see them; there the other program holds one over the whole file.
#pragma once

#include <string>

namespace tarvila::e2e {

class HeldLock {
 public:
  // Fails the test where the file cannot be opened or locked.
  HeldLock(const std::string& path, bool exclusive);
  ~HeldLock();
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

 private:
  int fd_;
};

}  // namespace tarvila::e2e
