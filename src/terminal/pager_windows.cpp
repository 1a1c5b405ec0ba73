#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/code_pages_windows.h"
#include "platform/encoding.h"
#include "platform/handles_windows.h"
#include "terminal/pager.h"

namespace tarvila::terminal {

namespace {

// What cmd's status says of a command it could not find.
constexpr DWORD kCommandNotRecognized = 9009;
// The pipe is asked for this much room. Windows takes the size as a hint
// only, so the pager is proven to run only after far more than that.
constexpr DWORD kPipeRoom = 64 * 1024;
constexpr std::size_t kPipeCapacityBound = 1024 * 1024;

std::optional<std::wstring> Variable(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::wstring();
  }
  std::wstring value(size, L'\0');
  value.resize(GetEnvironmentVariableW(name, value.data(), size));
  return value;
}

std::optional<std::string> Utf8Variable(const platform::TextCodec& utf8, const wchar_t* name) {
  const std::optional<std::wstring> value = Variable(name);
  if (!value) return std::nullopt;
  return utf8.Encode(std::u16string(value->begin(), value->end()));
}

std::wstring SystemProgram(const wchar_t* name) {
  wchar_t folder[MAX_PATH];
  const UINT size = GetSystemDirectoryW(folder, MAX_PATH);
  if (size == 0 || size >= MAX_PATH) return {};
  return std::wstring(folder, size) + L"\\" + name;
}

// Ctrl+C and Ctrl+Break reach every program on the console, the pager and
// this one alike; while the pager runs they are meant for it alone, and
// this handler, the last registered and so the first asked, claims them
// before the session's own notes them.
BOOL WINAPI LeaveToThePager(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

class StartedPager final : public PagerProcess {
 public:
  // Starts `application` with `command_line` and the listing's pipe as its
  // standard input; Started tells whether it did. The listing reaches it in
  // `code_page`, as console programs read a pipe.
  StartedPager(const std::wstring& application, std::wstring command_line, UINT code_page);
  ~StartedPager() override { Finish(); }
  StartedPager(const StartedPager&) = delete;
  StartedPager& operator=(const StartedPager&) = delete;

  bool Started() const { return process_.hProcess != nullptr; }

  int Write(const char* bytes, std::size_t size) override;
  std::size_t PipeCapacity() const override { return kPipeCapacityBound; }
  bool Finish() override;

 private:
  platform::UniqueHandle pipe_;  // the listing's end
  PROCESS_INFORMATION process_{};
  platform::TextCodec utf8_{"UTF-8"};
  platform::TextCodec pipe_codec_;
  bool keys_claimed_ = false;
  std::optional<bool> ran_;
};

// Only the pipe's reading end is made inheritable, and every file the
// program opens itself is opened uninheritable, so the pager gets no
// database or export file.
StartedPager::StartedPager(const std::wstring& application, std::wstring command_line,
                           UINT code_page)
    : pipe_codec_(platform::EncodingOfCodePage(code_page)) {
  if (application.empty()) return;
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE reading_end = nullptr;
  HANDLE writing_end = nullptr;
  if (!CreatePipe(&reading_end, &writing_end, &inherited, kPipeRoom)) return;
  // The reading end is the pager's alone once it has started, and goes with
  // the constructor; so does the writing end where no pager started.
  const platform::UniqueHandle reading(reading_end);
  platform::UniqueHandle writing(writing_end);
  SetHandleInformation(writing.get(), HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = reading.get();
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  SetConsoleCtrlHandler(LeaveToThePager, TRUE);
  keys_claimed_ = true;
  if (!CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      nullptr, &startup, &process_)) {
    process_ = {};
  }
  if (!Started()) {
    SetConsoleCtrlHandler(LeaveToThePager, FALSE);
    keys_claimed_ = false;
    return;
  }
  pipe_ = std::move(writing);
}

// The listing comes as whole writes of UTF-8, the console's text inside the
// program.
int StartedPager::Write(const char* bytes, std::size_t size) {
  const std::string text = pipe_codec_.Encode(utf8_.Decode(std::string_view(bytes, size)));
  return platform::WriteAll(pipe_.get(), text.data(), text.size());
}

bool StartedPager::Finish() {
  if (ran_) return *ran_;
  if (!Started()) return *(ran_ = false);
  // The pager sees the listing end, and may then end itself.
  pipe_.Reset();
  WaitForSingleObject(process_.hProcess, INFINITE);
  DWORD status = 0;
  const bool known = GetExitCodeProcess(process_.hProcess, &status) != 0;
  CloseHandle(process_.hProcess);
  CloseHandle(process_.hThread);
  process_ = {};
  if (keys_claimed_) SetConsoleCtrlHandler(LeaveToThePager, FALSE);
  keys_claimed_ = false;
  return *(ran_ = !(known && status == kCommandNotRecognized));
}

class ConsolePagingTerminal final : public PagingTerminal {
 public:
  explicit ConsolePagingTerminal(PagerChoice choice)
      : choice_(std::move(choice)), code_page_(GetConsoleOutputCP()) {
    // A process without a console is told 0; the console's own default.
    if (code_page_ == 0) code_page_ = GetOEMCP();
  }

  std::optional<WindowSize> Window() const override {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) return std::nullopt;
    const SMALL_RECT& window = info.srWindow;
    if (window.Bottom < window.Top || window.Right < window.Left) return std::nullopt;
    return WindowSize{.rows = static_cast<std::size_t>(window.Bottom - window.Top + 1),
                      .columns = static_cast<std::size_t>(window.Right - window.Left + 1)};
  }

  // As the user's own console would run the command: cmd, from the system's
  // folder rather than wherever the search path leads, /s so that the
  // command keeps its own quotes, /d without anyone's AutoRun.
  std::unique_ptr<PagerProcess> StartPager() override {
    std::unique_ptr<StartedPager> pager;
    if (choice_.kind == PagerChoice::Kind::kCommand) {
      const std::u16string command = utf8_.Decode(choice_.command);
      pager = std::make_unique<StartedPager>(
          SystemProgram(L"cmd.exe"),
          L"cmd.exe /d /s /c \"" + std::wstring(command.begin(), command.end()) + L"\"",
          code_page_);
    } else {
      pager = std::make_unique<StartedPager>(SystemProgram(L"more.com"), L"more.com", code_page_);
    }
    if (!pager->Started()) return nullptr;
    return pager;
  }

 private:
  PagerChoice choice_;
  UINT code_page_;
  platform::TextCodec utf8_{"UTF-8"};
};

}  // namespace

std::unique_ptr<PagingTerminal> OpenPagingTerminal(std::string_view) {
  const platform::TextCodec utf8("UTF-8");
  PagerChoice choice =
      ChoosePager(Utf8Variable(utf8, L"TARVILA_PAGER"), Utf8Variable(utf8, L"PAGER"));
  if (choice.kind == PagerChoice::Kind::kOff) return nullptr;
  return std::make_unique<ConsolePagingTerminal>(std::move(choice));
}

std::size_t ColumnsOnScreen(std::u16string_view text) {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The second unit of a surrogate pair belongs to the character before.
    if (text[i] >= 0xDC00 && text[i] < 0xE000 && i > 0 && text[i - 1] >= 0xD800 &&
        text[i - 1] < 0xDC00) {
      continue;
    }
    ++columns;
  }
  return columns;
}

}  // namespace tarvila::terminal
