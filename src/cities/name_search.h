// Find's search: whether a city's name holds a text in any letter case.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/encoding.h"

namespace tarvila {

// Whether a city's name holds a text in any letter case: both in upper case,
// one holds the other.
class NameSearch {
 public:
  // Where 8-bit text is one character per byte, names are compared byte by
  // byte as numbers of their upper-case characters; decoding each name and
  // finding the text in its upper case is the plain way, which serves the
  // other encodings and which the tests hold the quick one to.
  enum class Way { kQuickest, kPlain };

  // `upper_search` is the text, already in upper case; not empty. Names are
  // in the encoding of `ansi`.
  NameSearch(const platform::TextCodec& ansi, std::u16string_view upper_search,
             Way way = Way::kQuickest);

  // `name` holds at most kNameCapacity bytes.
  bool Finds(std::string_view name) const;

 private:
  void PrepareCaseClasses(const std::array<char16_t, 256>& byte_characters);

  const platform::TextCodec& ansi_;
  std::u16string search_;
  // The quick way's: each byte's number among the distinct upper-case units,
  // and the search text in those numbers.
  std::optional<std::array<char, 256>> case_classes_;
  std::string search_classes_;
  bool found_nowhere_ = false;
};

}  // namespace tarvila
