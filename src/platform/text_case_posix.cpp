#include <locale.h>
#include <wctype.h>

#include "platform/text_case.h"

namespace tarvila::platform {

namespace {

// The case tables of the user's locale may cover only its own letters (the C
// locale knows only ASCII), while names mix Cyrillic and Latin whatever the
// locale. C.UTF-8 carries the simple mappings of all of Unicode.
locale_t UnicodeCaseLocale() {
  static const locale_t locale = [] {
    locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    return unicode != locale_t{} ? unicode : duplocale(LC_GLOBAL_LOCALE);
  }();
  return locale;
}

}  // namespace

void UpperCaseInPlace(std::u16string& text) {
  const locale_t locale = UnicodeCaseLocale();
  for (char16_t& unit : text) {
    // Surrogate halves are no characters: they keep their value.
    if (unit >= 0xD800 && unit <= 0xDFFF) continue;
    const wint_t upper = towupper_l(unit, locale);
    // One unit for one: a mapping outside the 16-bit plane is not taken.
    if (upper <= 0xFFFF) unit = static_cast<char16_t>(upper);
  }
}

}  // namespace tarvila::platform
