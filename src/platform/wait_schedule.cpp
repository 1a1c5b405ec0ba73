/*
 * Spaces out repeated looks by a doubling pause, with an optional deadline fixed at construction;
 * nothing here sleeps.
 */
#include "platform/wait_schedule.h"

#include <algorithm>

namespace tarvila::platform {

namespace {

constexpr std::chrono::milliseconds kLongestPause{100};

}  // namespace

WaitSchedule::WaitSchedule(std::optional<Clock::duration> limit) {
  if (limit) deadline_ = Clock::now() + *limit;
}

bool WaitSchedule::LimitPassed() const {
  return deadline_ && Clock::now() >= *deadline_;
}

std::chrono::milliseconds WaitSchedule::NextPause() {
  std::chrono::milliseconds pause = pause_;
  pause_ = std::min(pause_ * 2, kLongestPause);
  if (deadline_) {
    // Rounded up, so 0.3 ms left gives 1 ms rather than a run of zero pauses; past the deadline
    // the clamp gives 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline_ - Clock::now());
    pause = std::clamp(left, std::chrono::milliseconds{0}, pause);
  }
  return pause;
}

}  // namespace tarvila::platform
