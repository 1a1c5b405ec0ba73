// Tests that need a particular locale skip where the system has not generated it.
#pragma once

#include <locale.h>

namespace tarvila::test {

inline bool LocaleAvailable(const char* name) {
  const locale_t locale = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return false;
  freelocale(locale);
  return true;
}

}  // namespace tarvila::test
