// What a line editor shows of its own, in the dialogue's language like every
// other text the user reads: the question before a long listing of Tab's
// candidates, the letters that answer it, the mark of a dropped line and the
// line that tells of a history file another program holds.
#pragma once

#include "platform/encoding.h"
#include "platform/line_editor.h"

namespace tarvila {

// The texts in `terminal`'s encoding, the one the user's terminal speaks.
// An answer's letter that the encoding lacks is left out: typed as "?", it
// would be no letter of the question.
platform::EditorTexts LineEditorTexts(const platform::TextCodec& terminal);

}  // namespace tarvila
