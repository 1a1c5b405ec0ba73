// Which lines of the user's settings the line-editing library is handed.
#include "terminal/editor_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tarvila::test {
namespace {

TEST(EditorSettings, GivesTheLibraryNoTerminalSizeItCannotDrawIn) {
  struct Case {
    std::vector<std::string_view> words;
    bool harmless;
  };
  const Case cases[] = {
      // The library keeps seven bytes of the value: ten million lines.
      {{"settc", "li", "99999999999"}, false},
      {{"settc", "co", "99999999999"}, false},
      {{"settc", "li", "9999999"}, false},
      {{"settc", "co", "+5000"}, false},
      {{"settc", "li", "1001"}, false},
      {{"tarvila:settc", "li", "9999999"}, false},
      {{"*:settc", "co", "9999999"}, false},
      {{"settc", "li", "1000"}, true},
      {{"settc", "co", "132"}, true},
      // Below one the library takes its own default.
      {{"settc", "li", "0"}, true},
      {{"settc", "co", "-5"}, true},
      {{"settc", "li", "-99999999999"}, true},
      // What is no number the library refuses by itself.
      {{"settc", "li", "many"}, true},
      {{"settc", "li", "12lines"}, true},
      {{"settc", "li"}, true},
      // Other capabilities and commands size nothing.
      {{"settc", "am", "yes"}, true},
      {{"settc", "lines", "9999999"}, true},
      {{"telltc"}, true},
      {{"echotc", "lines"}, true},
      {{"bind", "-v"}, true},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string_view word : c.words) line += std::string(word) + " ";
    EXPECT_EQ(terminal::IsHarmlessSetting(c.words), c.harmless) << line;
  }
}

}  // namespace
}  // namespace tarvila::test
