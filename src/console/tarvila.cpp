/*
 * Runs the interactive session on the standard streams. Tarvila opens the streams and builds the
 * dialogue, RunSession prints the banner, and ReadCmd then matches each line against a command
 * table and calls the handler found. Handlers return nothing, so a failure travels as an
 * exception: it leaves the loop, ends the session and reaches Report, which turns it into one line
 * of text and the exit status.
 */
#include "console/tarvila.h"

#include <array>
#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "platform/system.h"

namespace tarvila {

namespace {

struct Command {
  std::u16string_view word;
  void (*handler)(Dialogue&);
};

// Looked up in this order; a word must equal the whole command line.
constexpr std::array kCommands = {
    Command{u"help", PrintHelp},
    Command{u"?", PrintHelp},
};

constexpr std::u16string_view kExitWord = u"exit";

// Compares exactly, case included: "Help" or "help me" gives null. The pointer refers to the
// static table, so it stays valid.
const Command* FindCommand(std::u16string_view line) {
  for (const Command& command : kCommands) {
    if (command.word == line) return &command;
  }
  return nullptr;
}

// Kind names and messages are plain ASCII.
std::u16string Widen(std::string_view ascii) {
  // Each char becomes one UTF-16 unit without decoding, which is right for ASCII alone.
  return std::u16string(ascii.begin(), ascii.end());
}

// Gives 0 once the line is out, although an error ended the session; 1 means the dialogue's output
// failed too.
int Report(Dialogue& dialogue, const Exception& error, platform::ByteSink& error_output) {
  try {
    dialogue.WriteTextLine(Widen(error.KindName()), u": ", Widen(error.Message()));
    // Flushed inside the try, so a write that fails only now still leads to the fallback below.
    dialogue.FlushOutput();
    return 0;
  } catch (const Exception&) {
    // The output itself has failed: the report must still reach someone.
    const std::string line = std::string(error.KindName()) + ": " + error.Message() + "\r\n";
    error_output.Write(line.data(), line.size());
    return 1;
  }
}

}  // namespace

void PrintHello(Dialogue& dialogue) {
  dialogue.WriteTextLine(u"================================================");
  dialogue.WriteTextLine(u"             База данных \"Тарвила\"");
  dialogue.WriteTextLine(u"================================================");
  dialogue.WriteTextLine(u"Введите help или ? для вывода доступных команд");
}

void PrintHelp(Dialogue& dialogue) {
  dialogue.WriteTextLine(u"  exit - выход");
  dialogue.WriteTextLine(u"  print, show - вывод базы данных на экран");
  dialogue.WriteTextLine(u"  add, new - добавление города");
  dialogue.WriteTextLine(u"  del - удаление города");
  dialogue.WriteTextLine(u"  clear - очистка базы данных");
  dialogue.WriteTextLine(u"  sort - сортировка городов");
  dialogue.WriteTextLine(u"  find - поиск городов по названию");
  dialogue.WriteTextLine(u"  read, open - загрузить базу данных из файла");
  dialogue.WriteTextLine(u"  write, save - сохранить базу данных в файл");
  dialogue.WriteTextLine(u"  export - экспорт базы данных в текстовый файл");
}

void ReadCmd(Dialogue& dialogue) {
  for (;;) {
    dialogue.WritePrompt(u">");
    const std::u16string cmd = dialogue.ReadTextLine();
    // Tested before the table, so an "exit" entry there would never run.
    if (cmd == kExitWord) return;
    // A file or pipe at its end would answer every prompt with an empty line
    // for ever; stop as after "exit" instead.
    if (cmd.empty() && dialogue.InputExhausted()) return;
    if (const Command* command = FindCommand(cmd)) {
      command->handler(dialogue);
    } else {
      dialogue.WriteTextLine(u"Неверная команда!");
    }
  }
}

int RunSession(Dialogue& dialogue, platform::ByteSink& error_output) {
  try {
    PrintHello(dialogue);
    ReadCmd(dialogue);
    // Still inside the try: a failure to write the last collected output is reported like a
    // command's error.
    dialogue.FlushOutput();
    return 0;
  } catch (const Exception& error) {
    return Report(dialogue, error, error_output);
  } catch (const std::bad_alloc&) {
    return Report(dialogue, EOutOfMemory(), error_output);
  }
}

int Tarvila() {
  platform::StandardStreams streams;
  // Optional, so that it can be built inside the try and outlive it; declared after the streams,
  // it is destroyed before them.
  std::optional<Dialogue> dialogue;
  try {
    const platform::SystemFacts facts = platform::ReadSystemFacts();
    streams = platform::OpenStandardStreams(facts);
    dialogue.emplace(*streams.input, *streams.output,
                     Dialogue::Encodings{streams.input_encoding, streams.output_encoding,
                                         facts.ansi_encoding});
  } catch (const std::exception& failure) {
    // Without its encodings the program cannot talk at all.
    std::fprintf(stderr, "tarvila: %s\n", failure.what());
    return 1;
  }
  return RunSession(*dialogue, *streams.error_output);
}

}  // namespace tarvila
