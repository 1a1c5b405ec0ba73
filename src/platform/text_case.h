// Letter case of Unicode text, for comparisons that ignore it.
#pragma once

#include <string>

namespace tarvila::platform {

// Replaces every UTF-16 unit by its simple upper-case form, one unit for one,
// so the text keeps its length. Units without such a form stay as they are.
void UpperCaseInPlace(std::u16string& text);

}  // namespace tarvila::platform
