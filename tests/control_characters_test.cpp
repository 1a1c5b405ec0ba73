// Which characters count as commands to a terminal, at each edge of the
// ranges: a name may hold a no-break space or a letter right beside them.
#include "platform/control_characters.h"

#include <gtest/gtest.h>

namespace tarvila::test {
namespace {

TEST(ControlCharacters, AreC0DelAndC1Only) {
  const struct {
    char32_t c;
    bool control;
  } cases[] = {
      {U'\0', true},      {U'\x1F', true},    {U' ', false},          {U'~', false},
      {U'\x7F', true},    {U'\x85', true},    {U'\x9F', true},        {U'\xA0', false},
      {U'\u0401', false}, {U'\u2028', false}, {U'\U0001F600', false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::IsControlCharacter(c.c), c.control)
        << "U+" << std::hex << static_cast<unsigned>(c.c);
  }
}

}  // namespace
}  // namespace tarvila::test
