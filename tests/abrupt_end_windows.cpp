/*
 * The running executable is started again with a filter for one test, and its exit code shows how
 * it ended. As Windows reports no killing signal, both functions share one status value that marks
 * an abrupt end.
 */
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "abrupt_end.h"

namespace tarvila::test {

namespace {

// The status TerminateProcess gives, as a shell shows a SIGKILL's.
constexpr UINT kAbruptStatus = 137;

// Widens byte by byte, which is right for ASCII only.
std::wstring Wide(const std::string& ascii) {
  return std::wstring(ascii.begin(), ascii.end());
}

}  // namespace

void EndAbruptly() {
  TerminateProcess(GetCurrentProcess(), kAbruptStatus);
  std::abort();  // not reached: the process ends within the call
}

bool RunTestInChild(const std::string& test, const std::string& name, const std::string& value) {
  std::vector<wchar_t> program(MAX_PATH * 4);
  const DWORD length =
      GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
  // A path that does not fit is cut off and reported with the full buffer size, so that length
  // means failure too.
  if (length == 0 || length >= program.size()) return false;
  std::wstring command = L"\"" + std::wstring(program.data(), length) + L"\" --gtest_filter=" +
                         Wide(test) + L" --gtest_also_run_disabled_tests";
  // The child's own report would only repeat what its parent checks.
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  const HANDLE null = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inherited, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = null;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  // The child gets a copy of this process's environment, so the variable is set just before the
  // start and removed right after it.
  SetEnvironmentVariableW(Wide(name).c_str(), Wide(value).c_str());
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, hence the mutable string. Handle inheritance
  // must be on for the child to use the standard handles given in startup.
  const bool started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  SetEnvironmentVariableW(Wide(name).c_str(), nullptr);
  if (null != INVALID_HANDLE_VALUE) CloseHandle(null);
  if (!started) return false;
  // Before the process has ended, the exit code would only say that it is still running.
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  const bool ended = GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return ended && status == kAbruptStatus;
}

}  // namespace tarvila::test
