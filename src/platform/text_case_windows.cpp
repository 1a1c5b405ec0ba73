#include <windows.h>

#include "platform/text_case.h"

namespace tarvila::platform {

// The system maps each unit by the user's locale, one unit for one, so the
// text keeps its length.
void UpperCaseInPlace(std::u16string& text) {
  if (text.empty()) return;
  CharUpperBuffW(reinterpret_cast<wchar_t*>(text.data()), static_cast<DWORD>(text.size()));
}

}  // namespace tarvila::platform
