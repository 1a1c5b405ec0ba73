// A child process of this test program that ends abruptly, as a kill ends a
// program: no destructor runs, nothing is cleaned up, and the files keep
// what was written to them until then.
#pragma once

#include <string>

namespace tarvila::test {

// Ends this process at once: SIGKILL on POSIX, TerminateProcess on Windows.
[[noreturn]] void EndAbruptly();

// Runs the one test `test` ("Suite.Name", a disabled one too) of this program
// in a child process, with the environment variable `name` set to `value`,
// and waits for it. True when the child ended abruptly.
bool RunTestInChild(const std::string& test, const std::string& name, const std::string& value);

}  // namespace tarvila::test
