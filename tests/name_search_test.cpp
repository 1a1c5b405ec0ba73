// Find's search, in both of its ways, in the 8-bit encodings names come in:
// their case pairs lie apart in different ways (Ё and ё away from the rest
// of the alphabet, KOI8-R's capitals above its small letters, CP1252's ÿ
// and Ÿ in different halves of the table).
#include "cities/name_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cities/city.h"
#include "platform/encoding.h"

namespace tarvila::test {
namespace {

struct SearchCase {
  std::u16string upper_search;
  std::u16string name;  // written in the encoding of the case
  bool found;
};

// Expects each case of `cases` in `encoding` both ways.
void ExpectFound(const char* encoding, const std::vector<SearchCase>& cases) {
  const platform::TextCodec ansi(encoding);
  for (const NameSearch::Way way : {NameSearch::Way::kQuickest, NameSearch::Way::kPlain}) {
    SCOPED_TRACE(way == NameSearch::Way::kQuickest ? "quick" : "plain");
    for (const SearchCase& c : cases) {
      const std::string name = ansi.Encode(c.name);
      ASSERT_LE(name.size(), kNameCapacity);
      EXPECT_EQ(NameSearch(ansi, c.upper_search, way).Finds(name), c.found)
          << "search of " << ansi.Encode(c.upper_search) << " in " << name;
    }
  }
}

TEST(NameSearch, FindsTheTextInAnyLetterCaseInEachEncoding) {
  const std::vector<SearchCase> cyrillic = {
      {u"МОСКВА", u"Москва", true},
      {u"ОСК", u"МОСКВА", true},
      {u"ЁЛ", u"ёлка", true},
      {u"ОРЁЛ", u"Орёл", true},
      {u"Е", u"ёж", false},  // Ё is a letter of its own
      {u"Ё", u"Еж", false},
      {u"BERL", u"berlin", true},
      {u"IN", u"BERLIN", true},
      {u" Н", u"Нижний Новгород", true},  // blanks take part
      {u"Д ", u"Нижний Новгород", false},
      {u"МОСКВАС", u"Москва", false},  // longer than the name
      {u"日", u"日本", false},         // a character no byte stands for
      {u"AZ", std::u16string(kNameCapacity - 1, u'a') + u'z', true},  // at a full name's end
  };
  for (const char* encoding : {"CP1251", "KOI8-R", "CP866"}) {
    SCOPED_TRACE(encoding);
    ExpectFound(encoding, cyrillic);
  }
  SCOPED_TRACE("CP1252");
  ExpectFound("CP1252", {{u"Ÿ", u"ÿ", true}, {u"ÀÉ", u"àé", true}, {u"À", u"a", false}});
}

}  // namespace
}  // namespace tarvila::test
