#include "session/tarvila.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "cities/editing.h"
#include "cities/showing.h"
#include "cities/sorting.h"
#include "console/line_editor_texts.h"
#include "console/message_text.h"
#include "platform/command_line.h"
#include "platform/edited_lines.h"
#include "platform/process.h"
#include "platform/system.h"
#include "session/arguments.h"
#include "session/csv_commands.h"
#include "storage/database_file.h"
#include "storage/text_export.h"
#include "terminal/line_editing.h"
#include "terminal/pager.h"

namespace tarvila {

namespace {

constexpr std::u16string_view kHelloLines[] = {
    u"================================================",
    u"             База данных \"Тарвила\"",
    u"================================================",
    u"Введите help или ? для вывода доступных команд",
};

constexpr std::u16string_view kHelpLines[] = {
    u"  exit - выход",
    u"  print, show - вывод базы данных на экран",
    u"  add, new - добавление города",
    u"  del - удаление города",
    u"  clear - очистка базы данных",
    u"  sort - сортировка городов",
    u"  find - поиск городов по названию",
    u"  read, open - загрузить базу данных из файла",
    u"  write, save - сохранить базу данных в файл",
    u"  export - экспорт базы данных в текстовый файл",
};

struct Command {
  std::u16string_view word;
  void (*handler)(Session&);
};

void Help(Session& s) {
  PrintHelp(s.dialogue);
}
void Show(Session& s) {
  ShowCities(s.dialogue, s.cities, s.decimal_separator);
}
void Add(Session& s) {
  NewCity(s.dialogue, s.cities);
}
void Delete(Session& s) {
  DelCity(s.dialogue, s.cities);
}
void Clear(Session& s) {
  ClearCities(s.dialogue, s.cities);
}
void Sort(Session& s) {
  SortCities(s.dialogue, s.cities);
}
void Find(Session& s) {
  FindCities(s.dialogue, s.cities, s.decimal_separator);
}
// Notes the file as it is right after a read or a save, for the next save
// to tell whether another program wrote it since.
void RememberFile(Session& s) {
  s.stored_revision = s.cities.Revision();
  files::FileStamp stamp;
  if (s.files.Stamp(s.database_path, stamp) == 0) {
    s.stored_file = stamp;
  } else {
    s.stored_file.reset();
  }
}

// Whether another program wrote the database file since this session last
// read or saved it. A session that has done neither means its list to
// replace the file, as it always has; a file gone since loses nothing.
bool ChangedByAnother(const Session& s) {
  if (!s.stored_file) return false;
  files::FileStamp now;
  return s.files.Stamp(s.database_path, now) == 0 && now != *s.stored_file;
}

void Load(Session& s) {
  if (OpenFile(s.dialogue, s.files, s.cities, s.database_path)) RememberFile(s);
}
// A user at a terminal is asked first before a save over what another
// program wrote since, as careful editors do; the question is theirs alone,
// whatever reads the output. A script's save goes on, as scripts expect, and
// says on standard error what it wrote over.
bool SaveAllowed(Session& s) {
  s.dialogue.TellUser(u"Файл " + s.database_path +
                      u" изменён другой программой после чтения; всё равно сохранить? (да/нет)");
  return ReadYesOrNo(s.dialogue);
}
void Save(Session& s) {
  const bool changed = ChangedByAnother(s);
  const bool user = s.dialogue.UserAtTerminal();
  if (changed && user && !SaveAllowed(s)) return;
  if (!SaveFile(s.dialogue, s.files, s.cities, s.database_path)) return;
  RememberFile(s);
  if (changed && !user) {
    s.dialogue.WriteDiagnostic(s.database_path,
                               u"файл был изменён другой программой после чтения; записан поверх");
  }
}
void Export(Session& s) {
  ExportCities(s.dialogue, s.files, s.cities, s.decimal_separator, s.database_path, s.home_folder);
}

// Looked up in this order; a word must equal the whole command line.
constexpr std::array kCommands = {
    Command{u"help", Help},  Command{u"?", Help},      Command{u"print", Show},
    Command{u"show", Show},  Command{u"add", Add},     Command{u"new", Add},
    Command{u"del", Delete}, Command{u"clear", Clear}, Command{u"sort", Sort},
    Command{u"find", Find},  Command{u"read", Load},   Command{u"open", Load},
    Command{u"write", Save}, Command{u"save", Save},   Command{u"export", Export},
};

constexpr std::u16string_view kExitWord = u"exit";

// What Tab completes at the command prompt.
constexpr auto kCommandWords = [] {
  std::array<std::u16string_view, kCommands.size() + 1> words{};
  for (std::size_t i = 0; i < kCommands.size(); ++i) words[i] = kCommands[i].word;
  words.back() = kExitWord;
  return words;
}();

const Command* FindCommand(std::u16string_view line) {
  for (const Command& command : kCommands) {
    if (command.word == line) return &command;
  }
  return nullptr;
}

// Kind names and messages are plain ASCII.
std::u16string ReportText(const Exception& error) {
  return AsciiText(error.KindName()) + u": " + AsciiText(error.Message());
}

int Report(Dialogue& dialogue, const Exception& error, const ErrorOutput& error_output) {
  const std::u16string text = ReportText(error);
  try {
    dialogue.WriteTextLine(text);
    dialogue.FlushOutput();
    return 0;
  } catch (const EInOutError& failure) {
    // A reader that went away wants nothing more, not even a report.
    if (platform::IsClosedPipeError(failure.SystemCode())) return kReaderGoneStatus;
    // The output itself has failed: the report must still reach someone, as
    // a message of this system's own kind.
    const std::string line = dialogue.Prepare(text + std::u16string(error_output.line_end)).bytes;
    error_output.sink.Write(line.data(), line.size());
    return 1;
  }
}

// Answers the help or the version request; returns the exit status.
int AnswerArguments(Request request, const platform::StandardStreams& streams) {
  const std::u16string_view line_end = streams.message_line_end;
  const std::string answer =
      platform::TextCodec(streams.output_encoding)
          .Encode(request == Request::kHelp ? UsageText(line_end, platform::SystemConventions())
                                            : VersionText(line_end));
  const int error = streams.output->Write(answer.data(), answer.size());
  if (error == 0) return 0;
  if (platform::IsClosedPipeError(error)) platform::EndAsClosedPipeWriter();
  const std::string report =
      platform::TextCodec(streams.error_output_encoding)
          .Encode(ReportText(EInOutError::FromSystemError(error)) + std::u16string(line_end));
  streams.error_output->Write(report.data(), report.size());
  return 1;
}

// A usage error is one line on standard error, and nothing else is done.
int AnswerUsageError(const ArgumentReading& reading, const platform::StandardStreams& streams) {
  const std::string line =
      platform::TextCodec(streams.error_output_encoding)
          .Encode(u"tarvila: " + UsageErrorText(reading.usage_error, reading.usage_option) +
                  std::u16string(streams.message_line_end));
  streams.error_output->Write(line.data(), line.size());
  return kUsageErrorStatus;
}

void NameUnusedArguments(const Diagnostics& diagnostics,
                         std::span<const std::u16string_view> unused) {
  for (const std::u16string_view argument : unused) {
    diagnostics.Write(UnusedArgumentText(argument));
  }
}

}  // namespace

void PrintHello(Dialogue& dialogue) {
  dialogue.WriteTextLines(kHelloLines);
}

void PrintHelp(Dialogue& dialogue) {
  Dialogue::Listing listing(dialogue);
  dialogue.WriteTextLines(kHelpLines);
  listing.End();
}

namespace {

// For a user at a terminal, the first "exit" or "read" after the list
// changed unsaved warns instead of going on, and the same command right
// after goes on; the warning is theirs alone, whatever reads the output. A
// script gets the dialogue as written: its commands go on at once.
bool GoesAhead(Session& session, Session::Warning warning, std::u16string_view word) {
  Dialogue& dialogue = session.dialogue;
  if (!dialogue.UserAtTerminal() || session.warned_of_changes == warning ||
      session.cities.Revision() == session.stored_revision) {
    return true;
  }
  const std::u16string_view what = warning == Session::Warning::kExit
                                       ? u", чтобы выйти без сохранения"
                                       : u", чтобы загрузить без сохранения";
  dialogue.TellUser(u"Список изменён и не сохранён; ещё раз " + std::u16string(word) +
                    std::u16string(what));
  session.warned_of_changes = warning;
  return false;
}

// Ctrl+C at a question gives the command up: it has changed nothing, and
// the prompt comes back.
void Run(const Command& command, Session& session) {
  try {
    command.handler(session);
  } catch (const CommandCancelled&) {
  }
}

// Runs one command line; false once the session is to end.
bool RunLine(Session& session, const std::u16string& cmd) {
  Dialogue& dialogue = session.dialogue;
  if (cmd == kExitWord) return !GoesAhead(session, Session::Warning::kExit, cmd);
  const Command* command = FindCommand(cmd);
  // "read" and "open" are one command: either one after the warning loads.
  if (command != nullptr && command->handler == Load &&
      !GoesAhead(session, Session::Warning::kRead, cmd)) {
    return true;
  }
  session.warned_of_changes = Session::Warning::kNone;
  // A file or pipe at its end would answer every prompt with an empty line
  // for ever; stop as after "exit" instead.
  if (cmd.empty() && dialogue.InputExhausted()) return false;
  if (command != nullptr) {
    Run(*command, session);
  } else {
    dialogue.WriteTextLine(u"Неверная команда!");
  }
  return true;
}

}  // namespace

void ReadCmd(Session& session) {
  Dialogue& dialogue = session.dialogue;
  // Every command writes something on the output. A line that gave it
  // nothing was taken back at a warning or a question for the user alone:
  // the output's last prompt then stands for the next command, as if the
  // line had never been typed.
  bool prompt_stands = false;
  for (;;) {
    if (prompt_stands) {
      dialogue.PromptUserAlone(u">");
    } else {
      dialogue.WritePrompt(u">");
    }
    const std::uint64_t prompted = dialogue.OutputCount();
    if (!RunLine(session, dialogue.ReadCommandLine(kCommandWords))) return;
    prompt_stands = dialogue.OutputCount() == prompted;
  }
}

int RunSession(Session& session, const ErrorOutput& error_output) {
  Dialogue& dialogue = session.dialogue;
  try {
    PrintHello(dialogue);
    ReadCmd(session);
    dialogue.FlushOutput();
    return 0;
  } catch (const Exception& error) {
    return Report(dialogue, error, error_output);
  } catch (const std::bad_alloc&) {
    return Report(dialogue, EOutOfMemory(), error_output);
  }
}

namespace {

// What this run is asked to do, read once, before any stream is opened: the
// system's facts, the arguments decoded by them, and what they ask for.
struct Invocation {
  Invocation(int argc, char* argv[])
      : facts(platform::ReadSystemFacts()),
        arguments(platform::CommandLineArguments(argc, argv, facts)),
        reading(ReadArguments(arguments, platform::SystemConventions())),
        database_path(reading.database_path.empty() ? kDatabaseFileName : reading.database_path) {}
  // The reading refers to the arguments.
  Invocation(const Invocation&) = delete;
  Invocation& operator=(const Invocation&) = delete;

  const platform::SystemFacts facts;
  const std::vector<std::u16string> arguments;
  const ArgumentReading reading;
  // The database file the arguments name, else City.dat in the current folder.
  const std::u16string database_path;
};

// The standard streams, with the line editor where the user types at a
// terminal.
platform::StandardStreams OpenTypingStreams(const platform::SystemFacts& facts) {
  platform::StandardStreams streams = platform::OpenStandardStreams(facts);
  terminal::OpenLineEditing(streams, facts.console_encoding);
  return streams;
}

// What a run on the database file stands on, built in this order: the
// standard streams, the lines on standard error, which name first the
// arguments that nothing uses, and the file system.
struct Ground {
  Ground(const Invocation& invocation, platform::StandardStreams opened)
      : streams(std::move(opened)),
        diagnostics(*streams.error_output, streams.error_output_encoding, streams.message_line_end),
        files(invocation.facts.file_name_encoding) {
    NameUnusedArguments(diagnostics, invocation.reading.unused);
  }

  platform::StandardStreams streams;
  const Diagnostics diagnostics;
  const files::SystemFileSystem files;
};

// A person at the terminal reads a long listing through a pager; a pipe or a
// file gets the listing's bytes as they are.
std::unique_ptr<terminal::PagingTerminal> OpenPaging(const platform::StandardStreams& streams) {
  if (!streams.input->IsTerminal() || !streams.output->IsTerminal()) return nullptr;
  return terminal::OpenPagingTerminal(streams.output_encoding);
}

// A session on that ground: the pager, the dialogue over the streams, and
// the session's own state, each built from those before it.
struct SessionGround {
  explicit SessionGround(const Invocation& invocation)
      : ground(invocation, OpenTypingStreams(invocation.facts)),
        paging(OpenPaging(ground.streams)),
        paged_output(paging ? std::make_unique<PagedOutput>(*ground.streams.output, *paging,
                                                            ground.streams.output_encoding)
                            : nullptr),
        dialogue(*ground.streams.input, paged_output ? *paged_output : *ground.streams.output,
                 {ground.streams.input_encoding, ground.streams.output_encoding,
                  invocation.facts.ansi_encoding},
                 {.diagnostics = &ground.diagnostics,
                  .line_editor = ground.streams.line_editor.get(),
                  .users_terminal = ground.streams.users_terminal.get(),
                  .paged_output = paged_output.get()}),
        session{.dialogue = dialogue,
                .files = ground.files,
                .database_path = invocation.database_path,
                .decimal_separator = invocation.facts.decimal_separator,
                .home_folder = invocation.facts.home_folder} {}

  Ground ground;
  std::unique_ptr<terminal::PagingTerminal> paging;
  std::unique_ptr<PagedOutput> paged_output;
  Dialogue dialogue;
  Session session;
};

// Runs the CSV export or import that the arguments ask for.
int RunCsvCommand(const Invocation& invocation) {
  const ArgumentReading& reading = invocation.reading;
  const platform::SystemFacts& facts = invocation.facts;
  const bool imports = reading.request == Request::kImportCsv;
  // Only the import reads standard input, for "-".
  const Ground ground(invocation,
                      imports ? OpenTypingStreams(facts) : platform::OpenStandardOutputs(facts));
  const platform::StandardStreams& streams = ground.streams;
  const NameConversion names(facts.ansi_encoding);
  const CsvRun run{
      .diagnostics = ground.diagnostics,
      .files = ground.files,
      .database_path = invocation.database_path,
      .csv_path = std::u16string(reading.csv_path),
      .names = names,
      .decimal_separator = facts.decimal_separator,
  };
  if (imports) {
    // Typed at a terminal, the CSV's lines are edited as a session's are.
    if (!streams.line_editor) return ImportCsv(run, reading.replace, *streams.input);
    platform::EditedLines typed(*streams.line_editor,
                                LineEditorTexts(platform::TextCodec(streams.input_encoding)));
    return ImportCsv(run, reading.replace, typed);
  }
  const CsvStyle style = reading.spreadsheet
                             ? SpreadsheetCsv(facts.decimal_separator, facts.list_separator)
                             : kPlainCsv;
  return ExportCsv(run, style, *streams.output);
}

// Runs what the arguments ask for instead of a session.
int RunWithoutSession(const Invocation& invocation) {
  switch (invocation.reading.request) {
    case Request::kHelp:
    case Request::kVersion:
      return AnswerArguments(invocation.reading.request,
                             platform::OpenStandardOutputs(invocation.facts));
    case Request::kUsageError:
      return AnswerUsageError(invocation.reading, platform::OpenStandardOutputs(invocation.facts));
    case Request::kExportCsv:
    case Request::kImportCsv:
      return RunCsvCommand(invocation);
    case Request::kSession:
      break;
  }
  return 0;
}

}  // namespace

int Tarvila(int argc, char* argv[]) {
  platform::PrepareProcess();
  std::unique_ptr<SessionGround> started;
  try {
    const Invocation invocation(argc, argv);
    if (invocation.reading.request != Request::kSession) return RunWithoutSession(invocation);
    started = std::make_unique<SessionGround>(invocation);
  } catch (const std::exception& failure) {
    // Without its encodings the program cannot talk at all.
    std::fprintf(stderr, "tarvila: %s\n", failure.what());
    return 1;
  }
  const platform::StandardStreams& streams = started->ground.streams;
  const int status =
      RunSession(started->session, {*streams.error_output, streams.message_line_end});
  if (status == kReaderGoneStatus) platform::EndAsClosedPipeWriter();
  return status;
}

}  // namespace tarvila
