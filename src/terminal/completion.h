// What Tab does to the line being typed, as a shell's completion does: it
// adds what every candidate shares, and a Tab that can add nothing, after
// another such Tab, lists the candidates. A command line completes from the
// command words, an answer that names a file from the files and folders, any
// other answer from nothing. Nothing here draws: the line editor does what a
// press comes to.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/line_editor.h"

namespace tarvila::terminal {

// What a Tab may complete to, and what a listing of the candidates shows.
struct Candidate {
  std::string text;
  std::string shown;
};

// The longest start of every candidate's text, ending on a whole character
// of the current locale, as the editor can insert nothing less. `candidates`
// must not be empty.
std::string_view CommonPrefix(const std::vector<Candidate>& candidates);

// One entry of a folder.
struct FolderEntry {
  std::string name;
  bool folder = false;  // a folder, or a link to one
};
// The entries of the folder at `path` whose names begin with `start` (more
// do no harm), "." and ".." among them or not; none where it cannot be read.
using FolderReader =
    std::function<std::vector<FolderEntry>(const std::string& path, std::string_view start)>;

// The system's entries of the folder at `path` whose names begin with
// `start`: only theirs are looked at to tell a link to a folder.
std::vector<FolderEntry> ReadFolder(const std::string& path, std::string_view start);

// The files and folders whose path begins with `typed`, in the order the
// folder lists them, as a shell offers them: a folder with a slash after it,
// names that start with a dot only when the typed name does. A name with a
// control character in it is never offered: inserted, its line feeds would
// end the answer early and make the rest of the name answers to the
// questions after it, and listed, its escape sequences would drive the
// terminal. A typed "~/" is looked up in `home_folder` and stays as typed
// (home_folder.h); none is offered after it where `home_folder` is empty.
std::vector<Candidate> FileCandidates(const std::string& typed, const FolderReader& read_folder,
                                      std::string_view home_folder = {});

// What one press of Tab comes to.
struct TabAction {
  enum class Kind {
    kRefuse,    // nothing completes the line: a bell, never an invisible tab
    kInsert,    // `insertion` goes at the end of the line
    kComplete,  // the line is its one candidate already
    kBeep,      // several candidates and nothing to add: the next Tab lists them
    kList,      // `candidates` are listed below the line
  };
  Kind kind = Kind::kRefuse;
  std::string insertion;
  std::vector<Candidate> candidates;
};

// The Tab presses on one line, which remember how the last one left it.
class TabCompletion {
 public:
  // File names are read by `read_folder`, "~/" in `home_folder`.
  explicit TabCompletion(FolderReader read_folder = ReadFolder, std::string home_folder = {})
      : read_folder_(std::move(read_folder)), home_folder_(std::move(home_folder)) {}

  // What a Tab at the end of `typed`, the whole line so far, does on a line
  // that `line` describes.
  TabAction Press(const platform::LineRequest& line, const std::string& typed);
  // A new line: its first Tab lists nothing.
  void StartLine() { left_.reset(); }

 private:
  std::vector<Candidate> CandidatesFor(const platform::LineRequest& line,
                                       const std::string& typed) const;

  FolderReader read_folder_;
  std::string home_folder_;
  std::optional<std::string> left_;  // the typed text as the last Tab left it
};

// The listing of `candidates` for a window `window_width` columns wide: what
// they show, sorted, each as a terminal may safely show it (a control
// character or a byte that begins no character as "?"), in columns.
std::vector<std::string> ListingRows(const std::vector<Candidate>& candidates,
                                     std::size_t window_width);

// More candidates than this are listed only when the user asks for them.
inline constexpr std::size_t kCandidatesListedUnasked = 100;

// Whether the listing of `count` candidates in `rows` rows waits for the
// user's yes: over kCandidatesListedUnasked of them, or more rows than a
// window `window_height` rows high shows below the line.
bool ListingAsksFirst(std::size_t count, std::size_t rows, std::size_t window_height);

// What `key` answers to that question: yes for one of `yes_letters` or a
// blank, no for one of `no_letters`, Backspace or the ESC of a special key.
// None for any other key: the question stays, with a bell.
std::optional<bool> ListingAnswer(wchar_t key, std::wstring_view yes_letters,
                                  std::wstring_view no_letters);

}  // namespace tarvila::terminal
