#include "console/line_editor_texts.h"

#include <string>
#include <string_view>

#include "platform/system.h"

namespace tarvila {

namespace {

// The question is a shell's, in Russian; its letters y and n sit where a
// Russian keyboard layout has д and н, and so those answer too.
constexpr std::u16string_view kListingQuestionStart = u"Показать все варианты (";
constexpr std::u16string_view kListingQuestionEnd = u")? (y или n)";
constexpr std::u16string_view kYesLetters = u"yYдД";
constexpr std::u16string_view kNoLetters = u"nNнН";
// As shells mark a line dropped by Ctrl+C.
constexpr std::u16string_view kDroppedLineMark = u"^C";
// As the other lines on the standard error name what they are about.
constexpr std::u16string_view kHistoryName = u"tarvila: история: ";

std::string LettersIn(const platform::TextCodec& terminal, std::u16string_view letters) {
  std::string encoded;
  for (const char16_t letter : letters) {
    const std::string bytes = terminal.Encode(std::u16string(1, letter));
    if (terminal.Decode(bytes) == std::u16string(1, letter)) encoded += bytes;
  }
  return encoded;
}

}  // namespace

platform::EditorTexts LineEditorTexts(const platform::TextCodec& terminal) {
  return {
      .listing_question_start = terminal.Encode(kListingQuestionStart),
      .listing_question_end = terminal.Encode(kListingQuestionEnd),
      .yes_letters = LettersIn(terminal, kYesLetters),
      .no_letters = LettersIn(terminal, kNoLetters),
      .dropped_line_mark = terminal.Encode(kDroppedLineMark),
      .history_busy = terminal.Encode(std::u16string(kHistoryName) +
                                      std::u16string(platform::kBusyFileDescription) + u"\n"),
  };
}

}  // namespace tarvila
