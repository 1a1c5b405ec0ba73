/*
 * The parent forks, and the child replaces itself with a fresh run of the same executable,
 * filtered to one test. The parent then reads from the wait status how that run ended.
 */
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "abrupt_end.h"

namespace tarvila::test {

void EndAbruptly() {
  ::kill(::getpid(), SIGKILL);
  std::abort();  // not reached: SIGKILL cannot be caught
}

bool RunTestInChild(const std::string& test, const std::string& name, const std::string& value) {
  const std::string filter = "--gtest_filter=" + test;
  const pid_t child = ::fork();
  if (child == 0) {
    // The child's own report would only repeat what its parent checks.
    const int null = ::open("/dev/null", O_WRONLY);
    if (null < 0 || ::dup2(null, STDOUT_FILENO) < 0 || ::setenv(name.c_str(), value.c_str(), 1)) {
      ::_exit(126);
    }
    ::execl("/proc/self/exe", "/proc/self/exe", filter.c_str(), "--gtest_also_run_disabled_tests",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return false;
  // Only death by SIGKILL counts: a test that finishes, or a failed set-up leaving with 126 or
  // 127, gives false.
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace tarvila::test
