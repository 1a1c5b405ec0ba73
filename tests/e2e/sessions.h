// Whole sessions with the program: what it writes at start, and a table of
// sessions, each run in a fresh process and compared byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/child_process.h"

namespace tarvila::e2e {

inline const std::string kBanner =
    "================================================\r\n"
    "             База данных \"Тарвила\"\r\n"
    "================================================\r\n"
    "Введите help или ? для вывода доступных команд\r\n";

struct SessionCase {
  const char* what;
  std::string input;
  std::string output;  // after the banner
};

// Each session must end normally, with exactly its output and nothing on
// standard error.
inline void ExpectSessions(const std::vector<SessionCase>& cases) {
  for (const SessionCase& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult result = RunTarvila({.input = c.input});
    EXPECT_EQ(result.output, kBanner + c.output);
    EXPECT_EQ(result.error_output, "");
    EXPECT_EQ(result.exit_status, 0);
  }
}

}  // namespace tarvila::e2e
