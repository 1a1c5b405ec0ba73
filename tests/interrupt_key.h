// The interrupt key as a session that takes it for itself sees it: Ctrl+C
// at a terminal or a console, noted, and the program goes on.
#pragma once

#include <memory>

namespace tarvila::test {

class InterruptKey {
 public:
  // Taken as the session takes it from now on, and not pressed yet.
  InterruptKey();
  // Taken as before again, and any press forgotten.
  ~InterruptKey();
  InterruptKey(const InterruptKey&) = delete;
  InterruptKey& operator=(const InterruptKey&) = delete;

  // Pressed, as far as the program can tell.
  void Press();

 private:
  struct Taking;
  std::unique_ptr<Taking> taking_;
};

}  // namespace tarvila::test
