// Waits for another program, as a user meets them in an export: a pipe it
// has stopped reading. The wait ends at the interrupt key on a terminal,
// with the command's line and why; a reader that is only slow gets it all.
// The waits for a lock, which both systems share, are lock_wait_test's.
#include "platform/interruptible_waits_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "city_fixtures.h"
#include "interrupt_key.h"
#include "memory_streams.h"
#include "scratch_directory.h"
#include "storage/text_export.h"
#include "test_console.h"
#include "test_files.h"

namespace tarvila::test {
namespace {

const TCity kMoscow = City("\xCC\xEE\xF1\xEA\xE2\xE0", 495, 1147, 12655, 2561.5);

std::size_t Waiting(int reader) {
  int count = 0;
  return ioctl(reader, FIONREAD, &count) == 0 ? static_cast<std::size_t>(count) : 0;
}

// Far more than a pipe holds.
Cities ManyCities() {
  return ListOf(std::vector<TCity>(5000, kMoscow));
}

TEST(ExportWait, TheKeyEndsAWriteToAReaderWhoStopped) {
  const InterruptKey key;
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
