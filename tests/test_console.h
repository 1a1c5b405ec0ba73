// A dialogue over in-memory streams, for tests of everything that talks.
#pragma once

#include <string>
#include <vector>

#include "console/diagnostics.h"
#include "console/dialogue.h"
#include "memory_streams.h"

namespace tarvila::test {

struct TestConsole {
  explicit TestConsole(std::vector<std::string> input_pieces, bool terminal = false,
                       Dialogue::Encodings encodings = {"UTF-8", "UTF-8", "CP1251"},
                       const Dialogue::Channels& channels = Dialogue::Channels{})
      : input(std::move(input_pieces), terminal),
        output(terminal),
        dialogue(input, output, encodings, channels) {}

  // Everything written so far, the collected rest included.
  const std::string& Written() {
    dialogue.FlushOutput();
    return output.bytes();
  }

  MemorySource input;
  MemorySink output;
  Dialogue dialogue;
};

// A console whose reasons go to a standard error of its own.
struct ConsoleWithReasons {
  explicit ConsoleWithReasons(std::vector<std::string> input = {})
      : diagnostics(errors, "UTF-8", u"\n"),
        console(std::move(input), false, {"UTF-8", "UTF-8", "CP1251"},
                {.diagnostics = &diagnostics}) {}
  MemorySink errors{false};
  Diagnostics diagnostics;
  TestConsole console;
};

}  // namespace tarvila::test
