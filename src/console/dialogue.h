// The dialogue operations: every text the program writes and every answer it
// reads passes through here. Above this layer there are only Unicode texts,
// 8-bit names and numbers; below it only the bytes of the standard streams.
//
// A dialogue is a writer of questions and listings on standard output, a
// reader of answers on standard input that writes out the questions before
// it waits, and the lines on standard error that say why something failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/answer_reader.h"
#include "console/diagnostics.h"
#include "console/paged_output.h"
#include "console/text_writer.h"
#include "platform/line_editor.h"
#include "platform/streams.h"

namespace tarvila {

class Dialogue {
 public:
  struct Encodings {
    std::string_view input;
    std::string_view output;
    std::string_view ansi;  // the encoding of AnsiText and of names
  };

  // What a dialogue talks through besides its input and output; each one
  // must outlive it, and each is none by default.
  struct Channels {
    // Where the lines that say why something failed go (standard error).
    const Diagnostics* diagnostics = nullptr;
    // What reads the lines a user types at a terminal and draws their
    // questions; without one the input is read as it comes.
    platform::LineEditor* line_editor = nullptr;
    // Where the program talks to the user alone when the output goes
    // elsewhere (`tarvila | tee log`): the terminal the user types at, which
    // speaks the input's encoding.
    platform::ByteSink* users_terminal = nullptr;
    // Where a listing may go through the user's pager: the dialogue's own
    // output. Without it every listing is written as it comes.
    PagedOutput* paged_output = nullptr;
  };

  Dialogue(platform::ByteSource& input, platform::ByteSink& output, const Encodings& encodings,
           const Channels& channels);
  // With no channel of the above.
  Dialogue(platform::ByteSource& input, platform::ByteSink& output, const Encodings& encodings);
  // The reader refers to the writer, and the listings to the dialogue.
  Dialogue(const Dialogue&) = delete;
  Dialogue& operator=(const Dialogue&) = delete;

  // Writes the items with no line end; the user answers on the same line.
  // Items are Unicode texts, typed texts, prepared texts, AnsiText and
  // integers.
  template <typename... Items>
  void WritePrompt(const Items&... items) {
    writer_.Write(items...);
  }
  // Writes the items and a line end.
  template <typename... Items>
  void WriteTextLine(const Items&... items) {
    writer_.WriteLine(items...);
  }
  // Writes each text as a line of its own, such as a menu.
  void WriteTextLines(std::span<const std::u16string_view> lines) {
    for (const std::u16string_view line : lines) writer_.WriteLine(line);
  }
  // The writer of all the above, for listings that write many lines.
  TextWriter& Writer() { return writer_; }

  // The rest of the current line, untrimmed; empty at the end of the input.
  std::u16string ReadTextLine() { return reader_.ReadTextLine(); }
  // A command line, read like any text line. A line editor on a terminal
  // keeps it in its history and completes `words` in it.
  std::u16string ReadCommandLine(std::span<const std::u16string_view> words) {
    return reader_.ReadTextLine({.command = true, .words = words});
  }
  // An answer that names a file, read like any text line. A line editor
  // completes file names in it.
  std::u16string ReadFileNameLine() { return reader_.ReadTextLine({.file_name = true}); }
  // See AnswerReader::ReadNameLine and ReadTokenLine.
  std::string ReadNameLine(std::size_t capacity) { return reader_.ReadNameLine(capacity); }
  template <typename T, typename Parse>
  T ReadTokenLine(std::size_t limit, Parse parse) {
    return reader_.ReadTokenLine<T>(limit, parse);
  }

  // True once a file or pipe on the input has reached its end: nothing more
  // will ever be read. Never true for a terminal.
  bool InputExhausted() const { return reader_.InputExhausted(); }
  // Whether both the input and the output are a terminal.
  bool TalksToTerminal() const { return input_.IsTerminal() && writer_.ToTerminal(); }
  // Whether a person types the answers at a terminal that the program can
  // talk to: the input is a terminal, and so is the output, or the user's
  // terminal is known beside it (Channels::users_terminal). Such a user gets
  // the warnings and questions that keep a list from being lost, whatever
  // reads the output.
  bool UserAtTerminal() const;
  // Writes a line for the user alone, such as a warning: on the output where
  // that is the user's terminal, else on the user's terminal beside it. An
  // output that goes elsewhere keeps the dialogue's own text alone.
  void TellUser(std::u16string_view line);
  // Writes the prompt again for the user alone, after a line that gave the
  // output nothing (a warning in place of the command): there the output's
  // last prompt still stands for the next line. Where the output is the
  // user's terminal, or no user is at a terminal, it is an ordinary prompt.
  void PromptUserAlone(std::u16string_view prompt);
  // How many bytes the output has been given so far.
  std::uint64_t OutputCount() const { return writer_.Count(); }
  // True when the user asked a listing to the terminal to stop (Ctrl+C), or
  // quit the pager that showed it.
  bool StopRequested() const {
    return (line_editor_ != nullptr && line_editor_->InterruptRequested()) ||
           (paged_output_ != nullptr && paged_output_->PagerQuit());
  }

  // What is written while a Listing lives is one listing (all the cities,
  // the found ones, the help), which a terminal may show through the user's
  // pager; see PagedOutput.
  class Listing {
   public:
    explicit Listing(Dialogue& dialogue);
    // A listing that an error leaves unfinished is ended without a word.
    ~Listing();
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;

    // Writes out what is held back of the listing, or waits until the user
    // quits the pager that shows it. Raises EInOutError when the output fails.
    void End();

   private:
    PagedOutput* output_;
  };

  // The encoding of 8-bit text and of names.
  const platform::TextCodec& Ansi() const { return writer_.Ansi(); }
  PreparedText Prepare(std::u16string_view text) const { return writer_.Prepare(text); }
  // Writes out whatever output is still collected; raises on failure.
  void FlushOutput() { writer_.Flush(); }

  // One line on the diagnostics' sink, if any; see Diagnostics::Write.
  template <typename... Texts>
  void WriteDiagnostic(const Texts&... texts) {
    if (diagnostics_) diagnostics_->Write(texts...);
  }

 private:
  platform::ByteSource& input_;
  platform::LineEditor* line_editor_;
  TextWriter writer_;
  AnswerReader reader_;
  std::optional<TextWriter> users_terminal_;
  const Diagnostics* diagnostics_;
  PagedOutput* paged_output_;
};

}  // namespace tarvila
