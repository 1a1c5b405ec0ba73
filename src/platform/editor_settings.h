// The user's own settings for the line editor, read as every program built on
// the library reads them ($EDITRC, else ~/.editrc), but only as far as the
// library can take them without harm.
#pragma once

#include <histedit.h>

namespace tarvila::platform {

// Hands the user's settings to `editor`, line by line, until the first one it
// refuses. Nothing for a program running with another's rights, nothing from
// what is no regular file, and no line the library would overrun a buffer on.
void ApplyUserSettings(EditLine* editor);

}  // namespace tarvila::platform
