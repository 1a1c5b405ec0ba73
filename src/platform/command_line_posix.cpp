/*
 * Decodes each argument after argv[0] with one codec shared by all of them; an argc of 0 or 1
 * gives an empty list.
 */
#include "platform/command_line.h"
#include "platform/encoding.h"

namespace tarvila::platform {

std::vector<std::u16string> CommandLineArguments(int argc, char* argv[], const SystemFacts& facts) {
  const TextCodec codec(facts.argument_encoding);
  std::vector<std::u16string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(codec.DecodeName(argv[i]));
  return arguments;
}

}  // namespace tarvila::platform
