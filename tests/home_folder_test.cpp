/*
 * Checks, from a table of typed paths and homes, how a leading ~ is replaced by the home folder. A
 * path that does not begin with ~ and a slash is expected back unchanged, even when no home is
 * known.
 */
#include "platform/home_folder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tarvila::test {
namespace {

TEST(InHomeFolder, TakesOnlyALeadingTildeAndSlashForTheHome) {
  struct Case {
    const char* what;
    std::u16string typed;
    std::u16string home;
    // No value is expected only where a home is needed and is empty. Otherwise the slash typed
    // after ~ joins the two, unless the home already ends with a separator.
    std::optional<std::u16string> path;
  };
  const std::vector<Case> cases = {
      {"a file in the home folder", u"~/отчёт.txt", u"/home/u", u"/home/u/отчёт.txt"},
      {"a home that ends with its slash", u"~/a/b", u"/home/u/", u"/home/u/a/b"},
      {"the root for a home", u"~/a", u"/", u"/a"},
      {"Windows' profile folder", u"~/a", u"C:\\Users\\u", u"C:\\Users\\u/a"},
      {"a drive's root on Windows", u"~/a", u"C:\\", u"C:\\a"},
      {"~ alone is a name", u"~", u"/home/u", u"~"},
      {"~user is no one's home", u"~root/a", u"/home/u", u"~root/a"},
      {"./~ names the folder ~", u"./~/a", u"/home/u", u"./~/a"},
      {"~ further on is a folder", u"a/~/b", u"/home/u", u"a/~/b"},
      {"a backslash is no separator for ~", u"~\\a", u"/home/u", u"~\\a"},
      {"no home known", u"~/a", u"", std::nullopt},
      {"no home needed", u"a", u"", u"a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(platform::InHomeFolder(std::u16string_view(c.typed), std::u16string_view(c.home)),
              c.path);
  }
}

}  // namespace
}  // namespace tarvila::test
