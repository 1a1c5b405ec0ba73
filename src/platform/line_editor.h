// Asking the user at a terminal for a line, where something edits the line
// as it is typed and draws its question: the line editor on a POSIX
// terminal, and a Windows console, which edits its lines itself. One call
// takes the whole request and gives back the line, or says why there is
// none; the texts it shows come with the request, in the console's
// encoding, as the dialogue words them.
#pragma once

#include <string>
#include <vector>

namespace tarvila::platform {

// What an editor shows of its own, in the console's encoding.
struct EditorTexts {
  // Asked before Tab lists more candidates than the window holds, around
  // their number.
  std::string listing_question_start;
  std::string listing_question_end;
  // The letters that answer it yes and no, as the keyboard layouts of the
  // question's language have them. A blank says yes as well, and Backspace
  // and a special key no.
  std::string yes_letters;
  std::string no_letters;
  // Shown where the interrupt key dropped a line, so that it is not taken
  // for a line that was entered.
  std::string dropped_line_mark;
  // The line for the standard error, once, when another program holds the
  // history file each time a command is to be kept there.
  std::string history_busy;
};

// One line asked for.
struct LineRequest {
  // In the console's encoding; shown ahead of the line.
  std::string prompt;
  // A command line goes into the history, Tab completes it from these words
  // (in the console's encoding), and a command line dropped by the
  // interrupt key is asked for again. Answers get none of it.
  bool command = false;
  std::vector<std::string> words;
  // The answer names a file: Tab completes the names of files and folders.
  bool file_name = false;
  EditorTexts texts;
};

// What a request came to.
struct LineAnswer {
  enum class Kind {
    kLine,     // `text`: the bytes typed, their line end the last
    kDropped,  // the user dropped the answer with the interrupt key
    kEnd,      // the end-of-input key, or the end of the input
    kError,    // reading failed with the native code `error`
  };
  Kind kind = Kind::kEnd;
  std::string text;
  int error = 0;
};

class LineEditor {
 public:
  virtual ~LineEditor() = default;

  // Draws `request.prompt` and reads one line as the user edits it.
  virtual LineAnswer ReadLine(const LineRequest& request) = 0;

  // While an editor lives, the interrupt key (Ctrl+C) no longer ends the
  // program: true once the user has pressed it since the last line was
  // read, and a listing stops at it.
  virtual bool InterruptRequested() const = 0;
};

}  // namespace tarvila::platform
