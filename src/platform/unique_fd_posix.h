// The one owner of a descriptor. It closes the descriptor when it goes,
// quietly, as a destructor has no one to tell; a caller who must know that
// the close succeeded (a file just written) calls Close and checks.
#pragma once

#include <utility>

namespace tarvila::platform {

class UniqueFd {
 public:
  UniqueFd() = default;
  // Takes `fd`, or nothing where it is negative (a failed open's result).
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  // -1 where it holds none.
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

  // Gives the descriptor up to the caller, who closes it from then on.
  int Release() { return std::exchange(fd_, -1); }
  // Closes the descriptor it holds, quietly, and takes `fd` instead. errno
  // stays as it was, so that a failure noted before is still there to read.
  void Reset(int fd = -1) noexcept;
  // Closes the descriptor; returns 0, or the errno of the close (EBADF where
  // it held none). Holds none afterwards, whatever the close said.
  int Close();

 private:
  int fd_ = -1;
};

}  // namespace tarvila::platform
