// The console as a standard stream: text in UTF-16 whatever the code pages,
// and Ctrl+C noted instead of ending the program. The console tests give the
// test program a console of its own, a pseudo console that a program started
// on it keeps alive, and type into it as a user would.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/storage_sessions.h"
#include "files/files.h"
#include "files/removal_on_close_windows.h"
#include "platform/console_control_windows.h"
#include "platform/console_streams_windows.h"
#include "platform/edited_lines.h"
#include "platform/interruptible_waits_windows.h"
#include "scratch_directory.h"
#include "test_files.h"

namespace tarvila::test {
namespace {

// ---- the conversions at the console's edge ----

TEST(Utf8Pieces, HoldsACharacterSplitBetweenWritesForItsRest) {
  struct Case {
    const char* what;
    std::vector<std::string> pieces;
    std::u16string shown;
  };
  const std::string name = "Біла Церква «ґ» — 𝄞";
  std::vector<std::string> bytes;
  for (const char c : name) bytes.emplace_back(1, c);
  const std::vector<Case> cases = {
      {"whole", {name}, u"Біла Церква «ґ» — 𝄞"},
      {"byte by byte", bytes, u"Біла Церква «ґ» — 𝄞"},
      {"a four-byte character in halves",
       {"a\xF0\x9D",
        "\x84\x9E"
        "b"},
       u"a𝄞b"},
      {"an invalid byte",
       {"a\xFF"
        "b"},
       u"a\uFFFDb"},
      {"a lead byte without its rest", {"a\xD1", "b"}, u"a\uFFFDb"},
      {"a lone continuation byte", {"a\x96", "b"}, u"a\uFFFDb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::Utf8Pieces pieces;
    std::u16string shown;
    for (const std::string& piece : c.pieces) shown += pieces.Take(piece);
    EXPECT_EQ(shown, c.shown);
  }
}

TEST(Utf16Pieces, HoldsASurrogateSplitBetweenReadsForItsPair) {
  struct Case {
    const char* what;
    std::vector<std::u16string> pieces;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"Cyrillic and Ukrainian", {u"Біла Церква «ґ» —\r\n"}, "Біла Церква «ґ» —\r\n"},
      {"a pair split",
       {u"a\xD834",
        u"\xDD1E"
        u"b"},
       "a𝄞b"},
      {"an unpaired surrogate",
       {u"a\xD834", u"b"},
       "a\xEF\xBF\xBD"
       "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::Utf16Pieces pieces;
    std::string bytes;
    for (const std::u16string& piece : c.pieces) bytes += pieces.Take(piece);
    EXPECT_EQ(bytes, c.bytes);
  }
}

// ---- the control handler ----

TEST(ConsoleInterrupts, NotesCtrlCAndCtrlBreakAndLeavesTheRestToOthers) {
  struct Case {
    const char* what;
    DWORD event;
    BOOL claimed;
  };
  const std::vector<Case> cases = {
      {"Ctrl+C", CTRL_C_EVENT, TRUE},
      {"Ctrl+Break", CTRL_BREAK_EVENT, TRUE},
      {"the window closed", CTRL_CLOSE_EVENT, FALSE},
      {"logging off", CTRL_LOGOFF_EVENT, FALSE},
      {"shutting down", CTRL_SHUTDOWN_EVENT, FALSE},
  };
  platform::ConsoleInterrupts interrupts;
  interrupts.Take();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(platform::NoteConsoleInterrupt(c.event), c.claimed);
    EXPECT_EQ(interrupts.Requested(), c.claimed == TRUE);
    EXPECT_EQ(interrupts.Await(0), c.claimed == TRUE);
    EXPECT_EQ(interrupts.Take(), c.claimed == TRUE);
    EXPECT_FALSE(interrupts.Requested());
  }
}

// ---- a console of the test's own ----

// A generous bound on every wait for wine, which may be slow to start a
// program; it decides nothing but when to give up.
constexpr auto kPatience = std::chrono::seconds(60);

using CreatePseudoConsoleCall = HRESULT(WINAPI*)(COORD, HANDLE, HANDLE, DWORD, void**);
using ClosePseudoConsoleCall = void(WINAPI*)(void*);
// ProcThreadAttributeValue(22, FALSE, TRUE, FALSE): the pseudo console of a
// new process, in the headers of Windows 10 1809 and later only.
constexpr DWORD_PTR kPseudoConsoleAttribute = 0x20016;

// A function of kernel32 that older systems lack; null there.
template <typename Call>
Call SystemFunction(const char* name) {
  const FARPROC found = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name);
  return reinterpret_cast<Call>(reinterpret_cast<void (*)()>(found));
}

// Ctrl+C sent to a console reaches every process on it. The test program
// outlives the reader's handler, which a late key would otherwise find gone.
BOOL WINAPI IgnoreInterrupt(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

// A program built beside the test program.
std::wstring BesideTheTests(const wchar_t* name) {
  wchar_t own[MAX_PATH];
  const DWORD size = GetModuleFileNameW(nullptr, own, MAX_PATH);
  std::wstring path(own, size);
  return path.substr(0, path.find_last_of(L"\\/") + 1) + name;
}

std::wstring ProgramPath() {
  return BesideTheTests(L"tarvila.exe");
}

INPUT_RECORD Key(wchar_t c, bool down) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  KEY_EVENT_RECORD& key = record.Event.KeyEvent;
  key.bKeyDown = down;
  key.wRepeatCount = 1;
  key.uChar.UnicodeChar = c;
  if (c == L'\r') {
    key.wVirtualKeyCode = VK_RETURN;
  } else if (c < L' ') {
    key.wVirtualKeyCode = static_cast<WORD>(L'A' + c - 1);
    key.dwControlKeyState = LEFT_CTRL_PRESSED;
  }
  return record;
}

// A pseudo console of the test program's own: its input is typed as the
// console's own input records and its screen read back. A program started
// first with its standard streams elsewhere keeps it alive, as a console
// ends with its last process; the test program attaches to it, and may then
// start the program to be tested on it.
class TestConsole {
 public:
  // Empty: started and attached; else why not.
  std::string Start() {
    SetConsoleCtrlHandler(IgnoreInterrupt, TRUE);
    const auto create = SystemFunction<CreatePseudoConsoleCall>("CreatePseudoConsole");
    if (create == nullptr) return "the system has no pseudo consoles";
    HANDLE input_read = nullptr;
    HANDLE output_write = nullptr;
    if (!CreatePipe(&input_read, &typed_, nullptr, 0) ||
        !CreatePipe(&shown_, &output_write, nullptr, 0)) {
      return "no pipes";
    }
    const HRESULT made = create({120, 300}, input_read, output_write, 0, &console_);
    CloseHandle(input_read);
    CloseHandle(output_write);
    if (FAILED(made)) return "CreatePseudoConsole failed";
    // The console waits while its output is not read.
    drain_ = std::thread([shown = shown_] {
      char block[4096];
      DWORD count = 0;
      while (::ReadFile(shown, block, sizeof block, &count, nullptr) && count > 0) {
      }
    });
    if (const std::string why = StartKeeper(); !why.empty()) return why;
    FreeConsole();
    const auto give_up = std::chrono::steady_clock::now() + kPatience;
    while (!AttachConsole(keeper_.dwProcessId)) {
      if (std::chrono::steady_clock::now() > give_up) return "cannot attach to the pseudo console";
      Sleep(20);
    }
    attached_ = true;
    input_ = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    output_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD mode = 0;
    if (input_ == INVALID_HANDLE_VALUE || output_ == INVALID_HANDLE_VALUE ||
        !GetConsoleMode(input_, &mode)) {
      return "the pseudo console answers no console calls";
    }
    return {};
  }

  ~TestConsole() {
    if (input_ != INVALID_HANDLE_VALUE) CloseHandle(input_);
    if (output_ != INVALID_HANDLE_VALUE) CloseHandle(output_);
    if (attached_) FreeConsole();
    if (keeper_input_ != nullptr) CloseHandle(keeper_input_);
    for (const PROCESS_INFORMATION& process : {program_, keeper_}) {
      if (process.hProcess == nullptr) continue;
      if (WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
      }
      CloseHandle(process.hProcess);
      CloseHandle(process.hThread);
    }
    if (console_ != nullptr) {
      SystemFunction<ClosePseudoConsoleCall>("ClosePseudoConsole")(console_);
    }
    if (typed_ != nullptr) CloseHandle(typed_);
    if (drain_.joinable()) drain_.join();
    if (shown_ != nullptr) CloseHandle(shown_);
  }

  HANDLE input() const { return input_; }
  HANDLE output() const { return output_; }

  // Types the keys into the console's input, as the keyboard would.
  void Type(std::wstring_view keys) const {
    std::vector<INPUT_RECORD> records;
    for (const wchar_t c : keys) {
      records.push_back(Key(c, true));
      records.push_back(Key(c, false));
    }
    DWORD written = 0;
    ASSERT_TRUE(
        WriteConsoleInputW(input_, records.data(), static_cast<DWORD>(records.size()), &written));
    ASSERT_EQ(written, records.size());
  }

  // The screen's rows, without their trailing blanks, each ended by "\n".
  std::wstring Screen() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(output_, &info)) return {};
    std::wstring screen;
    for (SHORT row = 0; row < info.dwSize.Y; ++row) {
      std::wstring line(static_cast<std::size_t>(info.dwSize.X), L' ');
      DWORD count = 0;
      ReadConsoleOutputCharacterW(output_, line.data(), static_cast<DWORD>(line.size()), {0, row},
                                  &count);
      line.resize(count);
      line.erase(line.find_last_not_of(L' ') + 1);
      screen += line + L"\n";
    }
    screen.erase(screen.find_last_not_of(L'\n') + 1);
    return screen;
  }

  // Waits until the screen shows `text` `times` times; false when it never does.
  bool AwaitScreen(std::wstring_view text, int times = 1) const {
    const auto give_up = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
      if (Count(Screen(), text) >= times) return true;
      if (std::chrono::steady_clock::now() > give_up) return false;
      Sleep(20);
    }
  }

  static int Count(std::wstring_view screen, std::wstring_view text) {
    int count = 0;
    for (std::size_t at = screen.find(text); at != std::wstring_view::npos;
         at = screen.find(text, at + text.size())) {
      ++count;
    }
    return count;
  }

  // The program's exit status, once it has ended; STILL_ACTIVE if it does not.
  DWORD AwaitExit() const {
    WaitForSingleObject(program_.hProcess,
                        static_cast<DWORD>(std::chrono::milliseconds(kPatience).count()));
    DWORD status = STILL_ACTIVE;
    GetExitCodeProcess(program_.hProcess, &status);
    return status;
  }

 private:
  // The program with its standard streams elsewhere: it waits on a pipe,
  // which ends it when the test closes its end.
  std::string StartKeeper() {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    attributes_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes_.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size) ||
        !UpdateProcThreadAttribute(list, 0, kPseudoConsoleAttribute, console_, sizeof console_,
                                   nullptr, nullptr)) {
      return "no pseudo console attribute for a new process";
    }
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE waiting = nullptr;
    if (!CreatePipe(&waiting, &keeper_input_, &inherited, 0)) return "no pipe";
    SetHandleInformation(keeper_input_, HANDLE_FLAG_INHERIT, 0);
    const HANDLE nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inherited, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.lpAttributeList = list;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = waiting;
    startup.StartupInfo.hStdOutput = nul;
    startup.StartupInfo.hStdError = nul;
    const std::wstring program = ProgramPath();
    std::wstring command_line = L"\"" + program + L"\"";
    const BOOL started = CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr,
                                        TRUE, EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                                        &startup.StartupInfo, &keeper_);
    DeleteProcThreadAttributeList(list);
    CloseHandle(waiting);
    if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
    return started ? std::string() : "cannot start a program on the pseudo console";
  }

 public:
  // Starts the program to be tested in `folder`, on this console and with
  // the console as its standard streams; its standard output goes to the
  // file `output_file` instead where that is given.
  void StartProgram(const std::wstring& arguments, const std::wstring& folder,
                    const std::wstring& output_file = {}) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE input =
        CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherited, OPEN_EXISTING, 0, nullptr);
    const HANDLE output =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherited, OPEN_EXISTING, 0, nullptr);
    const HANDLE file =
        output_file.empty()
            ? INVALID_HANDLE_VALUE
            : CreateFileW(output_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_TRUE(output_file.empty() || file != INVALID_HANDLE_VALUE) << GetLastError();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = file != INVALID_HANDLE_VALUE ? file : output;
    startup.hStdError = output;
    const std::wstring program = ProgramPath();
    std::wstring command_line = L"\"" + program + L"\" " + arguments;
    const BOOL started = CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr,
                                        TRUE, 0, nullptr, folder.c_str(), &startup, &program_);
    CloseHandle(input);
    CloseHandle(output);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    ASSERT_TRUE(started) << GetLastError();
  }

 private:
  void* console_ = nullptr;
  HANDLE typed_ = nullptr;
  HANDLE shown_ = nullptr;
  std::thread drain_;
  std::vector<char> attributes_;
  PROCESS_INFORMATION keeper_{};
  HANDLE keeper_input_ = nullptr;
  PROCESS_INFORMATION program_{};
  bool attached_ = false;
  HANDLE input_ = INVALID_HANDLE_VALUE;
  HANDLE output_ = INVALID_HANDLE_VALUE;
};

std::string ReadAll(platform::ByteSource& source, std::size_t capacity) {
  std::string bytes;
  std::vector<char> buffer(capacity);
  for (;;) {
    const platform::ByteSource::ReadResult result = source.Read(buffer.data(), buffer.size());
    EXPECT_EQ(result.error, 0);
    bytes.append(buffer.data(), result.count);
    if (result.count == 0 || bytes.ends_with('\n')) return bytes;
  }
}

TEST(ConsoleStreams, ReadWhatIsTypedAsUtf8WhateverTheCodePage) {
  TestConsole console;
  if (const std::string why = console.Start(); !why.empty()) GTEST_SKIP() << why;
  const std::unique_ptr<platform::LineEditor> reader =
      platform::OpenConsoleReader(console.input(), nullptr);
  platform::EditedLines source(*reader, {});
  EXPECT_TRUE(source.IsTerminal());
  console.Type(L"Біла Церква «ґ» —\r");
  // Read in small pieces too, as a long line is.
  EXPECT_EQ(ReadAll(source, 64 * 1024), "Біла Церква «ґ» —\r\n");
  console.Type(L"Ґалаґан\r");
  EXPECT_EQ(ReadAll(source, 3), "Ґалаґан\r\n");
  // A line that starts with Ctrl+Z ends the input, and the rest of it is
  // never read; the next line is read as usual.
  console.Type(L"\x1Aignored\rнова\r");
  EXPECT_EQ(ReadAll(source, 64), "");
  EXPECT_EQ(ReadAll(source, 64), "нова\r\n");
}

TEST(ConsoleStreams, WriteUtf8SplitAnywhereAsItsCharacters) {
  TestConsole console;
  if (const std::string why = console.Start(); !why.empty()) GTEST_SKIP() << why;
  const std::unique_ptr<platform::ByteSink> sink = platform::OpenConsoleSink(console.output());
  EXPECT_TRUE(sink->IsTerminal());
  const std::string text = "\r\nБіла Церква «ґ» —\r\n";
  for (const char c : text) ASSERT_EQ(sink->Write(&c, 1), 0);
  EXPECT_TRUE(console.AwaitScreen(L"Біла Церква «ґ» —"));
}

TEST(ConsoleStreams, ReaderDrawsTheQuestionOnTheConsole) {
  TestConsole console;
  if (const std::string why = console.Start(); !why.empty()) GTEST_SKIP() << why;
  const std::unique_ptr<platform::LineEditor> reader =
      platform::OpenConsoleReader(console.input(), console.output());
  console.Type(L"Київ\r");
  EXPECT_EQ(reader->ReadLine({.prompt = "\r\nВведіть назву: "}).text, "Київ\r\n");
  EXPECT_TRUE(console.AwaitScreen(L"Введіть назву: Київ"));
}

// Wine delivers the event to the handlers but, unlike Windows, does not cut
// a waiting read short: the key is sent here while no read waits.
TEST(ConsoleStreams, CtrlCIsNotedForTheReaderInsteadOfEndingTheProgram) {
  TestConsole console;
  if (const std::string why = console.Start(); !why.empty()) GTEST_SKIP() << why;
  const std::unique_ptr<platform::LineEditor> reader =
      platform::OpenConsoleReader(console.input(), nullptr);
  console.Type(L"перший\r");
  EXPECT_EQ(reader->ReadLine({}).text, "перший\r\n");
  EXPECT_FALSE(reader->InterruptRequested());
  ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
  const auto give_up = std::chrono::steady_clock::now() + kPatience;
  while (!reader->InterruptRequested() && std::chrono::steady_clock::now() < give_up) Sleep(20);
  EXPECT_TRUE(reader->InterruptRequested());
  // What was typed before the next line is read goes with the key, and the
  // note is cleared.
  console.Type(L"другий\r");
  std::future<platform::LineAnswer> line =
      std::async(std::launch::async, [&] { return reader->ReadLine({}); });
  DWORD waiting = 1;
  while (GetNumberOfConsoleInputEvents(console.input(), &waiting) && waiting > 0 &&
         std::chrono::steady_clock::now() < give_up) {
    Sleep(20);
  }
  console.Type(L"третій\r");
  const platform::LineAnswer answer = line.get();
  EXPECT_EQ(answer.text, "третій\r\n");
  EXPECT_FALSE(reader->InterruptRequested());
  EXPECT_EQ(answer.kind, platform::LineAnswer::Kind::kLine);
}

// ---- the program at a console ----

std::string InCodePage(UINT code_page, std::wstring_view text) {
  std::string bytes(text.size() * 4, '\0');
  const int size =
      WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                          static_cast<int>(bytes.size()), nullptr, nullptr);
  bytes.resize(static_cast<std::size_t>(size));
  return bytes;
}

std::wstring Folder(const test::ScratchDirectory& scratch) {
  return std::wstring(scratch.path().begin(), scratch.path().end());
}

// A name of the list's 8-bit encoding, as the database file holds it: the
// length byte, then the name.
std::string StoredName(const test::ScratchDirectory& scratch) {
  const std::optional<std::string> file = test::ReadFile(scratch / "City.dat");
  if (!file || file->empty()) return {};
  return file->substr(1, static_cast<unsigned char>(file->front()));
}

// Every letter the list's code page holds comes through the console whole,
// typed and shown, whatever the console's code pages: the 866 of a Russian
// console lacks the Ukrainian ones.
TEST(ConsoleSession, KeepsTheLettersOfTheListsCodePage) {
  if (GetACP() != 1251) GTEST_SKIP() << "the system's ANSI code page is not 1251";
  const test::ScratchDirectory scratch;
  TestConsole console;
  if (const std::string why = console.Start(); !why.empty()) GTEST_SKIP() << why;
  SetConsoleCP(866);
  SetConsoleOutputCP(866);
  console.StartProgram(L"", Folder(scratch));
  console.Type(L"add\rБіла Церква «ґ» —\r1\r2\r3\r4\rfind\rбіла\rsave\rexit\r");
  EXPECT_EQ(console.AwaitExit(), 0u);
  EXPECT_EQ(StoredName(scratch), InCodePage(1251, L"Біла Церква «ґ» —"));
  // Typed, then found.
  EXPECT_EQ(TestConsole::Count(console.Screen(), L"Біла Церква «ґ» —"), 2)
      << "the screen:\n"
      << InCodePage(CP_UTF8, console.Screen());
}

// Ctrl+C no longer ends the program, and unsaved cities still get the
// warning at "exit". Wine does not cut the waiting read short, as Windows
// does: the key cannot be shown to drop the line here, only to be noted.
TEST(ConsoleSession, CtrlCKeepsTheSessionAndItsUnsavedCities) {
  const test::ScratchDirectory scratch;
  TestConsole console;
  if (const std::string why = console.Start(); !why.empty()) GTEST_SKIP() << why;
  console.StartProgram(L"", Folder(scratch));
  console.Type(L"add\rКиїв\r44\r482\r2952\r839\r");
  ASSERT_TRUE(console.AwaitScreen(L">", 2)) << InCodePage(CP_UTF8, console.Screen());
  ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
  console.Type(L"exit\r");
  ASSERT_TRUE(console.AwaitScreen(L"Список изменён и не сохранён"))
      << InCodePage(CP_UTF8, console.Screen());
  console.Type(L"exit\r");
  EXPECT_EQ(console.AwaitExit(), 0u);
}

// `tarvila.exe > out.txt` typed at a console: the console shows the prompts
// as the answers are typed, and the warning before unsaved cities are lost,
// which the file never gets; Ctrl+C keeps the session. The file holds the
// dialogue's own text in the ANSI code page, as a script's session gives it.
TEST(ConsoleSession, ARedirectedOutputLeavesTheUsersPartOnTheConsole) {
  if (GetACP() != 1251) GTEST_SKIP() << "the system's ANSI code page is not 1251";
  const test::ScratchDirectory scratch;
  TestConsole console;
  if (const std::string why = console.Start(); !why.empty()) GTEST_SKIP() << why;
  const std::string out = scratch / "out.txt";
  console.StartProgram(L"", Folder(scratch), std::wstring(out.begin(), out.end()));
  console.Type(L"add\rКиїв\r44\r482\r2952\r839\r");
  ASSERT_TRUE(console.AwaitScreen(L"Введите площадь (кв.км): 839\n>"))
      << InCodePage(CP_UTF8, console.Screen());
  // Wine does not cut the waiting read short: the key is only noted, and
  // the line typed next is still read.
  ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
  console.Type(L"exit\r");
  const std::wstring warning =
      L"Список изменён и не сохранён; ещё раз exit, чтобы выйти без сохранения";
  // The prompt after it: the key's note has had its effect.
  ASSERT_TRUE(console.AwaitScreen(warning + L"\n>")) << InCodePage(CP_UTF8, console.Screen());
  console.Type(L"exit\r");
  EXPECT_EQ(console.AwaitExit(), 0u);
  const std::wstring typed =
      L">add\nВведите название города: Київ\nВведите телефонный код: 44\n"
      L"Введите год основания: 482\n"
      L"Введите численность населения (тыс. чел.): 2952\n"
      L"Введите площадь (кв.км): 839\n>exit\n" +
      warning + L"\n>exit";
  EXPECT_EQ(TestConsole::Count(console.Screen(), typed), 1)
      << InCodePage(CP_UTF8, console.Screen());
  EXPECT_EQ(test::ReadFile(out),
            InCodePage(1251,
                       L"================================================\r\n"
                       L"             База данных \"Тарвила\"\r\n"
                       L"================================================\r\n"
                       L"Введите help или ? для вывода доступных команд\r\n"
                       L">Добавление нового города в список\r\nВведите название города: "
                       L"Введите телефонный код: Введите год основания: "
                       L"Введите численность населения (тыс. чел.): Введите площадь (кв.км): >"));
}

// CSV is UTF-8 in files and pipes; at a console it is text like any other.
TEST(ConsoleSession, CsvAtTheConsoleIsText) {
  if (GetACP() != 1251) GTEST_SKIP() << "the system's ANSI code page is not 1251";
  const test::ScratchDirectory scratch;
  {
    TestConsole console;
    if (const std::string why = console.Start(); !why.empty()) GTEST_SKIP() << why;
    console.StartProgram(L"--import-csv -", Folder(scratch));
    console.Type(L"name,phone_code,year,population,area\rБіла Церква,4563,1032,200,34.5\r\x1A\r");
    EXPECT_EQ(console.AwaitExit(), 0u) << InCodePage(CP_UTF8, console.Screen());
  }
  EXPECT_EQ(StoredName(scratch), InCodePage(1251, L"Біла Церква"));
  TestConsole console;
  if (const std::string why = console.Start(); !why.empty()) GTEST_SKIP() << why;
  console.StartProgram(L"--export-csv -", Folder(scratch));
  EXPECT_EQ(console.AwaitExit(), 0u);
  EXPECT_TRUE(console.AwaitScreen(L"Біла Церква,4563,1032,200,"))
      << InCodePage(CP_UTF8, console.Screen());
}

// A save that waits for another run's lock goes on waiting at a console,
// where Ctrl+C is taken rather than ending the program, until the key; then
// it fails with its line and why, and the file keeps its cities.
TEST(ConsoleSession, CtrlCEndsAWaitForAnotherRunsLock) {
  const test::ScratchDirectory scratch;
  const std::string path = scratch / "City.dat";
  test::WriteFile(path, std::string(72, '\0'));
  // Another session's load, under way all along.
  const files::Opened<files::File> other = test::TestFileSystem().OpenToLoad(test::TypedPath(path));
  ASSERT_EQ(other.error, 0);
  TestConsole console;
  if (const std::string why = console.Start(); !why.empty()) GTEST_SKIP() << why;
  SetConsoleCtrlHandler(IgnoreInterrupt, TRUE);
  console.StartProgram(L"", Folder(scratch));
  console.Type(L"save\r");
  ASSERT_TRUE(console.AwaitScreen(L">save")) << InCodePage(CP_UTF8, console.Screen());
  Sleep(1000);
  EXPECT_EQ(TestConsole::Count(console.Screen(), L"Ошибка записи в файл!"), 0)
      << "gave up the wait before the key";
  ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
  EXPECT_TRUE(console.AwaitScreen(L"Ошибка записи в файл!"))
      << InCodePage(CP_UTF8, console.Screen());
  EXPECT_TRUE(console.AwaitScreen(L"файл занят другой программой"))
      << InCodePage(CP_UTF8, console.Screen());
  console.Type(L"exit\r");
  EXPECT_EQ(console.AwaitExit(), 0u);
  SetConsoleCtrlHandler(IgnoreInterrupt, FALSE);
  EXPECT_EQ(test::ReadFile(path), std::string(72, '\0'));
}

// Standard input is a console only while it lives.
class InputFromConsole {
 public:
  explicit InputFromConsole(HANDLE console) : previous_(GetStdHandle(STD_INPUT_HANDLE)) {
    SetStdHandle(STD_INPUT_HANDLE, console);
  }
  ~InputFromConsole() { SetStdHandle(STD_INPUT_HANDLE, previous_); }
  InputFromConsole(const InputFromConsole&) = delete;
  InputFromConsole& operator=(const InputFromConsole&) = delete;

 private:
  HANDLE previous_;
};

// The saves' own handler, which holds Ctrl+C back at a console until the
// running saves have ended, notes it first all the same: a save that waits
// for another run's lock once it is under way (an import into a file that
// another made meanwhile) ends at the key, rather than the key at its end.
TEST(ConsoleSession, TheSavesHandlerLetsCtrlCEndASavesWaitForALock) {
  TestConsole console;
  if (const std::string why = console.Start(); !why.empty()) GTEST_SKIP() << why;
  const InputFromConsole input(console.input());
  platform::ConsoleInterrupts interrupts;  // the session's
  const test::ScratchDirectory scratch;
  const std::u16string path = test::TypedPath(scratch / "City.dat");
  std::optional<files::Opened<files::SavePlace>> import =
      test::TestFileSystem().FindSavePlace(path);
  ASSERT_EQ(import->error, 0);
  test::WriteFile(scratch / "City.dat", "");
  std::optional<files::Opened<files::SavePlace>> other = test::TestFileSystem().FindSavePlace(path);
  ASSERT_EQ(other->error, 0);
  std::future<int> content =
      std::async(std::launch::async, [&] { return import->handle->OpenContent().error; });
  std::future<BOOL> handler = std::async(
      std::launch::async, [] { return files::GetSavesReadyForConsoleEvent(CTRL_C_EVENT); });
  const bool ended = content.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  EXPECT_TRUE(ended) << "the key never reached the wait";
  if (!ended) platform::NoteConsoleInterrupt(CTRL_C_EVENT);  // for the test to end
  EXPECT_EQ(content.get(), platform::kWaitGivenUp);
  // The key goes on to the session's handler once both saves have ended.
  import.reset();
  other.reset();
  EXPECT_FALSE(handler.get());
  interrupts.Take();
}

// A listing longer than the console's window goes through the pager that
// TARVILA_PAGER names, in the console's code page, and the prompt follows;
// one that cmd cannot find leaves the listing on the console. Wine has no
// more.com, the default pager, and no Ctrl+C that reaches a pager.
TEST(ConsoleSession, PagesALongListingThroughTheUsersPager) {
  struct Case {
    const char* what;
    bool found;
  };
  for (const Case& c : {Case{"a pager of the user's", true}, Case{"no such pager", false}}) {
    SCOPED_TRACE(c.what);
    const test::ScratchDirectory scratch;
    test::WriteFile(scratch / "City.dat", e2e::NumberedCities(100));
    TestConsole console;
    if (const std::string why = console.Start(); !why.empty()) GTEST_SKIP() << why;
    SetConsoleOutputCP(866);
    const std::wstring paged = Folder(scratch) + L"\\paged.txt";
    const std::wstring pager =
        c.found ? L"\"" + BesideTheTests(L"tarvila_pager_stand_in.exe") + L"\" \"" + paged + L"\""
                : L"no-such-pager";
    SetEnvironmentVariableW(L"TARVILA_PAGER", pager.c_str());
    console.StartProgram(L"", Folder(scratch));
    SetEnvironmentVariableW(L"TARVILA_PAGER", nullptr);
    console.Type(L"read\rprint\r");
    if (c.found) {
      ASSERT_TRUE(console.AwaitScreen(L">", 3)) << InCodePage(CP_UTF8, console.Screen());
      EXPECT_EQ(TestConsole::Count(console.Screen(), L"c100"), 0) << "the listing is the pager's";
      const std::string listing = test::ReadFile(scratch / "paged.txt").value_or("");
      EXPECT_TRUE(listing.starts_with(InCodePage(866, L"1. c1\r\n  Тел.код: 1\r\n"))) << listing;
      EXPECT_NE(listing.find("100. c100\r\n"), std::string::npos);
    } else {
      EXPECT_TRUE(console.AwaitScreen(L"100. c100")) << InCodePage(CP_UTF8, console.Screen());
    }
    console.Type(L"exit\r");
    EXPECT_EQ(console.AwaitExit(), 0u);
  }
}

}  // namespace
}  // namespace tarvila::test
