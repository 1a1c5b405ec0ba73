// Waits for another program, as a user meets them in a save, a load or an
// export: a lock the other holds, a pipe it has stopped reading. Each ends,
// at the interrupt key on a terminal, else after the lock's limit, with the
// command's line and why, and the list and the file as they were.
#include "platform/interruptible_waits_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "city_fixtures.h"
#include "console/diagnostics.h"
#include "memory_streams.h"
#include "scratch_directory.h"
#include "storage/database_file.h"
#include "storage/text_export.h"
#include "test_console.h"
#include "test_files.h"

namespace tarvila::test {
namespace {

// The interrupt key as a session on a terminal takes it: noted, and the
// process goes on.
class InterruptKeyNoted {
 public:
  InterruptKeyNoted() {
    struct sigaction action {};
    action.sa_handler = platform::NoteInterrupt;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previous_);
    platform::interrupt_requested = 0;
  }
  ~InterruptKeyNoted() {
    sigaction(SIGINT, &previous_, nullptr);
    platform::interrupt_requested = 0;
  }
  InterruptKeyNoted(const InterruptKeyNoted&) = delete;
  InterruptKeyNoted& operator=(const InterruptKeyNoted&) = delete;

 private:
  struct sigaction previous_ {};
};

// Another program's hold on the file: an open file of its own, locked. A
// shared lock needs no right to write the file.
class HeldLock {
 public:
  HeldLock(const std::string& path, int kind) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    EXPECT_GE(fd_, 0) << path;
    EXPECT_EQ(flock(fd_, kind), 0) << path;
  }
  ~HeldLock() { close(fd_); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

 private:
  int fd_;
};

// A console whose reasons go to a standard error of its own.
struct ConsoleWithReasons {
  explicit ConsoleWithReasons(std::vector<std::string> input = {})
      : console(std::move(input)), diagnostics(errors, "UTF-8", u"\n") {
    console.dialogue.SetDiagnostics(diagnostics);
  }
  TestConsole console;
  MemorySink errors{false};
  Diagnostics diagnostics;
};

const TCity kTver = City("\xD2\xE2\xE5\xF0\xFC", 4822, 1135, 424, 152);
const TCity kMoscow = City("\xCC\xEE\xF1\xEA\xE2\xE0", 495, 1147, 12655, 2561.5);

enum class Command { kSave, kRead };
enum class WaitEnd { kKey, kLimit };

TEST(LockWait, EndsAtTheKeyOrTheLimitWithTheCommandsLineAndKeepsEverything) {
  struct Case {
    const char* what;
    int held;  // the other program's lock
    Command command;
    WaitEnd end;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"a save while another reads, at the key", LOCK_SH, Command::kSave, WaitEnd::kKey,
       "Ошибка записи в файл!\r\n"},
      {"a save while another reads, at the limit", LOCK_SH, Command::kSave, WaitEnd::kLimit,
       "Ошибка записи в файл!\r\n"},
      {"a save while another saves, at the key", LOCK_EX, Command::kSave, WaitEnd::kKey,
       "Ошибка записи в файл!\r\n"},
      {"a load while another saves, at the key", LOCK_EX, Command::kRead, WaitEnd::kKey,
       "Ошибка чтения файла!\r\n"},
      {"a load while another saves, at the limit", LOCK_EX, Command::kRead, WaitEnd::kLimit,
       "Ошибка чтения файла!\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScratchDirectory scratch;
    const std::string path = scratch / "City.dat";
    const std::string old_image = DatabaseImage(ListOf({kMoscow}));
    WriteFile(path, old_image);
    const HeldLock other(path, c.held);
    std::optional<InterruptKeyNoted> key;
    if (c.end == WaitEnd::kKey) {
      key.emplace();
      // Pressed while the command runs; a wait that has not begun yet ends at
      // once, as one begun ends at its next look.
      platform::interrupt_requested = 1;
    }
    ConsoleWithReasons console;
    Cities cities = ListOf({kTver});
    if (c.command == Command::kSave) {
      EXPECT_FALSE(SaveFile(console.console.dialogue, TestFileSystem(), cities, TypedPath(path)));
    } else {
      EXPECT_FALSE(OpenFile(console.console.dialogue, TestFileSystem(), cities, TypedPath(path)));
    }
    EXPECT_EQ(console.console.Written(), c.line);
    EXPECT_EQ(console.errors.bytes(), "tarvila: " + path + ": файл занят другой программой\n");
    EXPECT_EQ(cities.All().size(), 1u);
    EXPECT_EQ(DatabaseImage(cities), DatabaseImage(ListOf({kTver})));
    EXPECT_EQ(ReadFile(path), old_image);
    EXPECT_EQ(scratch.Entries(), std::vector<std::string>{"City.dat"});
  }
}

// The key pressed during a command that waits for nobody changes nothing.
TEST(LockWait, TheKeyEndsOnlyAWait) {
  const InterruptKeyNoted key;
  platform::interrupt_requested = 1;
  const ScratchDirectory scratch;
  const std::string path = scratch / "City.dat";
  SaveCities(TestFileSystem(), TypedPath(path), ListOf({kTver}));
  EXPECT_EQ(DatabaseImage(LoadCities(TestFileSystem(), TypedPath(path))),
            DatabaseImage(ListOf({kTver})));
  // Another reader's shared lock does not hold a load back.
  const HeldLock reader(path, LOCK_SH);
  EXPECT_EQ(LoadCities(TestFileSystem(), TypedPath(path)).All().size(), 1u);
}

std::size_t Waiting(int reader) {
  int count = 0;
  return ioctl(reader, FIONREAD, &count) == 0 ? static_cast<std::size_t>(count) : 0;
}

// Far more than a pipe holds.
Cities ManyCities() {
  return ListOf(std::vector<TCity>(5000, kMoscow));
}

TEST(ExportWait, TheKeyEndsAWriteToAReaderWhoStopped) {
  const InterruptKeyNoted key;
  const ScratchDirectory scratch;
  const std::string pipe = scratch / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  // Opens the pipe and never reads it.
  const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ConsoleWithReasons console({pipe + "\n"});
  TestConsole& session = console.console;
  // The key, once the report has begun to fill the pipe.
  std::thread user([&] {
    while (Waiting(reader) == 0) std::this_thread::yield();
    kill(getpid(), SIGINT);
  });
  ExportCities(session.dialogue, TestFileSystem(), ManyCities(), u'.');
  user.join();
  close(reader);
  EXPECT_EQ(session.Written(), "Введите имя файла для экспорта:\r\nОшибка записи в файл!\r\n");
  EXPECT_EQ(console.errors.bytes(), "tarvila: " + pipe + ": файл занят другой программой\n");
}

// A slow reader is no stopped one: the report reaches it whole.
TEST(ExportWait, ASlowReaderGetsTheWholeReport) {
  const ScratchDirectory scratch;
  const std::string pipe = scratch / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::string received;
  std::atomic<bool> exported = false;
  std::thread slow([&] {
    char piece[1000];
    for (;;) {
      const ssize_t count = read(reader, piece, sizeof piece);
      if (count > 0) received.append(piece, static_cast<std::size_t>(count));
      if (count == 0 && exported) return;
      usleep(100);
    }
  });
  ExportToFile(TestFileSystem(), TypedPath(pipe), "CP1251", ManyCities(), u'.');
  exported = true;
  slow.join();
  close(reader);
  ExportToFile(TestFileSystem(), TypedPath(scratch / "report.txt"), "CP1251", ManyCities(), u'.');
  EXPECT_EQ(received, ReadFile(scratch / "report.txt"));
}

}  // namespace
}  // namespace tarvila::test
