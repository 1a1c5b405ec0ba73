// A whole session over in-memory streams: how it ends, and where the report
// of an error that no command handled goes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cities/city.h"
#include "console/dialogue.h"
#include "memory_streams.h"
#include "session/tarvila.h"
#include "test_files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <errno.h>
#endif

namespace tarvila::test {
namespace {


#ifdef _WIN32
// Failures of the device, which no message of the code table names.
constexpr int kDeviceError = ERROR_READ_FAULT;
constexpr int kClosedPipe = ERROR_NO_DATA;
#else
// 5 on Linux, the number that the code table gives to "File access denied".
constexpr int kDeviceError = EIO;
constexpr int kClosedPipe = EPIPE;
#endif

const std::string kDeviceReport = "EInOutError: I/O error " + std::to_string(kDeviceError);
const std::string kBanner =
    "================================================\r\n"
    "             База данных \"Тарвила\"\r\n"
    "================================================\r\n"
    "Введите help или ? для вывода доступных команд\r\n";

struct SessionCase {
  const char* what;
  MemorySource input;
  int output_error;  // of every write to the output; 0 for none
  int status;
  std::string output;
  std::string error_output;
};

TEST(RunSession, ReportsAnErrorNoCommandHandledWhereItCanStillBeRead) {
  std::vector<SessionCase> cases = {
      {"an exit", MemorySource({"exit\n", "help\n"}), 0, 0, kBanner + ">", ""},
      {"a failed read", MemorySource::Failing(kDeviceError), 0, 0,
       kBanner + ">" + kDeviceReport + "\r\n", ""},
      // The report takes the error output's own line end.
      {"a failed output", MemorySource({"exit\n"}), kDeviceError, 1, "", kDeviceReport + "\n"},
      {"a reader that went away", MemorySource({"exit\n"}), kClosedPipe, kReaderGoneStatus, "", ""},
  };
  for (SessionCase& c : cases) {
    SCOPED_TRACE(c.what);
    MemorySink output;
    MemorySink error_output;
    if (c.output_error != 0) output.FailWith(c.output_error);
    Dialogue dialogue(c.input, output, {"UTF-8", "UTF-8", "CP1251"});
    Session session{.dialogue = dialogue, .files = TestFileSystem()};
    EXPECT_EQ(RunSession(session, {error_output, u"\n"}), c.status);
    EXPECT_EQ(output.bytes(), c.output);
    EXPECT_EQ(error_output.bytes(), c.error_output);
  }
}

}  // namespace
}  // namespace tarvila::test
