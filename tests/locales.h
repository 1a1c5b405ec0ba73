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

// The calling thread in the locale `name` while it lasts.
class InLocale {
 public:
  explicit InLocale(const char* name)
      : locale_(newlocale(LC_ALL_MASK, name, locale_t{})), previous_(uselocale(locale_)) {}
  ~InLocale() {
    uselocale(previous_);
    freelocale(locale_);
  }
  InLocale(const InLocale&) = delete;
  InLocale& operator=(const InLocale&) = delete;

 private:
  locale_t locale_;
  locale_t previous_;
};

}  // namespace tarvila::test
