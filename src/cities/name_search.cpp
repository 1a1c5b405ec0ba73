#include "cities/name_search.h"

#include <algorithm>
#include <cstddef>

#include "cities/city.h"
#include "platform/text_case.h"

namespace tarvila {

NameSearch::NameSearch(const platform::TextCodec& ansi, std::u16string_view upper_search, Way way)
    : ansi_(ansi), search_(upper_search) {
  if (const auto* characters = ansi.ByteCharacters(); characters && way == Way::kQuickest) {
    PrepareCaseClasses(*characters);
  }
}

// Each byte gets the number of its upper-case unit among the distinct ones,
// at most 256 of them, so that a name's bytes are compared as numbers, one
// byte each, instead of being decoded first. The search text in the same
// numbers is found where the units would be; a unit that no byte has can be
// found in no name.
void NameSearch::PrepareCaseClasses(const std::array<char16_t, 256>& byte_characters) {
  std::u16string upper_units(byte_characters.begin(), byte_characters.end());
  platform::UpperCaseInPlace(upper_units);
  std::u16string distinct_units;
  case_classes_.emplace();
  for (std::size_t byte = 0; byte < upper_units.size(); ++byte) {
    std::size_t number = distinct_units.find(upper_units[byte]);
    if (number == std::u16string::npos) {
      number = distinct_units.size();
      distinct_units += upper_units[byte];
    }
    (*case_classes_)[byte] = static_cast<char>(number);
  }
  for (const char16_t unit : search_) {
    const std::size_t number = distinct_units.find(unit);
    if (number == std::u16string::npos) {
      found_nowhere_ = true;
      return;
    }
    search_classes_ += static_cast<char>(number);
  }
}

bool NameSearch::Finds(std::string_view name) const {
  if (!case_classes_) {
    std::u16string upper = ansi_.Decode(name);
    platform::UpperCaseInPlace(upper);
    return upper.find(search_) != std::u16string::npos;
  }
  if (found_nowhere_) return false;
  std::array<char, kNameCapacity> classes;
  const std::size_t size = std::min(name.size(), classes.size());
  std::transform(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(size), classes.begin(),
                 [this](char c) { return (*case_classes_)[static_cast<unsigned char>(c)]; });
  return std::string_view(classes.data(), size).find(search_classes_) != std::string_view::npos;
}

}  // namespace tarvila
