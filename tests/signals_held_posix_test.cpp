// Signals held for a stretch of code: they wait, not lost, and the mask
// after is the one before, also where holders nest.
#include "platform/signals_held_posix.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace tarvila::test {
namespace {

volatile sig_atomic_t taken = 0;

extern "C" void Count(int) {
  taken = taken + 1;
}

bool Blocked(int signal) {
  sigset_t mask;
  sigprocmask(SIG_SETMASK, nullptr, &mask);
  return sigismember(&mask, signal) == 1;
}

TEST(SignalsHeld, KeepsASignalWaitingAndGivesTheMaskBeforeBack) {
  struct sigaction counting {};
  counting.sa_handler = Count;
  sigemptyset(&counting.sa_mask);
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGUSR1, &counting, &previous), 0);
  ASSERT_FALSE(Blocked(SIGUSR1));
  taken = 0;
  {
    const platform::SignalsHeld outer({SIGUSR1});
    EXPECT_EQ(sigismember(outer.previous(), SIGUSR1), 0);
    {
      const platform::SignalsHeld inner({SIGUSR1, SIGUSR2});
      EXPECT_EQ(sigismember(inner.previous(), SIGUSR1), 1) << "the outer holder's mask";
      raise(SIGUSR1);
      EXPECT_EQ(taken, 0);
    }
    // The inner holder puts back the outer's mask rather than letting its
    // signals through.
    EXPECT_TRUE(Blocked(SIGUSR1));
    EXPECT_FALSE(Blocked(SIGUSR2));
    EXPECT_EQ(taken, 0);
  }
  EXPECT_FALSE(Blocked(SIGUSR1));
  EXPECT_EQ(taken, 1) << "the signal that came meanwhile is taken once let through";
  sigaction(SIGUSR1, &previous, nullptr);
}

}  // namespace
}  // namespace tarvila::test
