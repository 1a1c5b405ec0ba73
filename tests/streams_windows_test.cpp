// The Windows program's standard streams as the system hands them over.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace tarvila::test {
namespace {

std::wstring Wide(const std::string& utf8) {
  std::wstring wide(utf8.size(), L'\0');
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                       wide.data(), static_cast<int>(wide.size()));
  wide.resize(static_cast<std::size_t>(size));
  return wide;
}

// A text in the system's ANSI code page, which files and pipes speak.
std::string InAnsi(const std::string& utf8) {
  const std::wstring wide = Wide(utf8);
  std::string ansi(wide.size() * 4, '\0');
  const int size =
      WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), ansi.data(),
                          static_cast<int>(ansi.size()), nullptr, nullptr);
  ansi.resize(static_cast<std::size_t>(size));
  return ansi;
}

// The program beside this test program.
std::wstring ProgramPath() {
  wchar_t own[MAX_PATH];
  const DWORD size = GetModuleFileNameW(nullptr, own, MAX_PATH);
  std::wstring path(own, size);
  return path.substr(0, path.find_last_of(L"\\/") + 1) + L"tarvila.exe";
}

std::string ReadWhole(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string bytes;
  char block[4096];
  DWORD count = 0;
  while (ReadFile(file, block, sizeof block, &count, nullptr) && count > 0) {
    bytes.append(block, count);
  }
  CloseHandle(file);
  return bytes;
}

// NUL is a character device, as a console is, but answers none of the
// console's calls: a file that is always at its end. A session reading it
// ends at once, as with an empty file, instead of taking its end for an empty
// line typed at a console, over and over.
TEST(StandardInput, NulIsAnEmptyFileAndEndsTheSession) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE nul =
      CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &inherited, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(nul, INVALID_HANDLE_VALUE);
  wchar_t folder[MAX_PATH];
  wchar_t output_path[MAX_PATH];
  ASSERT_NE(GetTempPathW(MAX_PATH, folder), 0u);
  ASSERT_NE(GetTempFileNameW(folder, L"trv", 0, output_path), 0u);
  const HANDLE output = CreateFileW(output_path, GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                                    CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(output, INVALID_HANDLE_VALUE);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nul;
  startup.hStdOutput = output;
  startup.hStdError = nul;
  PROCESS_INFORMATION process{};
  const std::wstring program = ProgramPath();
  std::wstring command_line = L"\"" + program + L"\"";
  ASSERT_TRUE(CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0,
                             nullptr, nullptr, &startup, &process))
      << GetLastError();
  const DWORD waited = WaitForSingleObject(process.hProcess, 20'000);
  if (waited != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(output);
  CloseHandle(nul);
  const std::string written = ReadWhole(output_path);
  DeleteFileW(output_path);

  EXPECT_EQ(waited, WAIT_OBJECT_0) << "the session went on for 20 s";
  EXPECT_EQ(status, 0u);
  const std::string banner =
      "================================================\r\n"
      "             База данных \"Тарвила\"\r\n"
      "================================================\r\n"
      "Введите help или ? для вывода доступных команд\r\n";
  // Compared whole, not shown: a session that goes on writes megabytes.
  EXPECT_TRUE(written == InAnsi(banner + ">")) << written.size() << " bytes written";
}

}  // namespace
}  // namespace tarvila::test
