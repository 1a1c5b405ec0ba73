// A pager for the Windows tests, which wine's own programs cannot stand in
// for: it copies its standard input to the file its argument names, then
// ends with the status its second argument gives (0 by default).
#include <windows.h>

#include <cstdlib>

int main(int argc, char* argv[]) {
  if (argc < 2) return 2;
  const HANDLE file =
      CreateFileA(argv[1], GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 3;
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  char block[4096];
  DWORD count = 0;
  while (ReadFile(input, block, sizeof block, &count, nullptr) && count > 0) {
    DWORD written = 0;
    if (!WriteFile(file, block, count, &written, nullptr) || written != count) return 4;
  }
  CloseHandle(file);
  return argc > 2 ? std::atoi(argv[2]) : 0;
}
