/*
 * Checks that UpperCaseInPlace writes capitals over the text without changing its length, as each
 * row expects exactly as many UTF-16 units as it gives.
 */
#include "platform/text_case.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvila::test {
namespace {

TEST(UpperCaseInPlace, MapsEachUnitToItsCapital) {
  const struct {
    std::u16string text;
    std::u16string upper;
  } cases[] = {
      {u"москва", u"МОСКВА"},
      {u"ёлка Ё", u"ЁЛКА Ё"},
      {u"Orlando 42", u"ORLANDO 42"},
      {u"straße", u"STRAßE"},  // no single capital: the letter stays
      {u"ǆ", u"Ǆ"},
      {u"\xD83D\xDE00x", u"\xD83D\xDE00X"},  // surrogate halves stay
      {u"\xFFFD", u"\xFFFD"},
      {u"", u""},
  };
  for (const auto& c : cases) {
    // The rows are const, so the call works on a copy.
    std::u16string text = c.text;
    platform::UpperCaseInPlace(text);
    EXPECT_EQ(text, c.upper);
  }
}

}  // namespace
}  // namespace tarvila::test
