// The user's own settings for the line editor, read as every program built on
// the library reads them ($EDITRC, else ~/.editrc), but only as far as the
// library can take them without harm.
#pragma once

#include <histedit.h>

#include <string_view>
#include <vector>

namespace tarvila::terminal {

// Hands the user's settings to `editor`, line by line, until the first one it
// refuses. Nothing for a program running with another's rights, nothing from
// what is no regular file, no line the library would overrun a buffer on,
// and no setting that IsHarmlessSetting refuses.
void ApplyUserSettings(EditLine* editor);

// Whether the library can take the setting of these words (a line as its
// tokenizer splits it) without harm. A terminal size is one it can draw in:
// it makes room for every cell of the screen at once, and a size of millions
// of lines would take the memory and the start with it.
bool IsHarmlessSetting(const std::vector<std::string_view>& words);

}  // namespace tarvila::terminal
