/*
 * Turns a Tab press into an action for the editor to carry out. TabCompletion::Press gathers the
 * candidates for the kind of line, from the command words or from a folder read through the
 * injected reader, and compares their common prefix with the typed text. What happens next depends
 * on left_, the one piece of state kept between presses. When the action is a listing, ListingRows
 * lays the candidates out, while ListingAsksFirst and ListingAnswer settle whether to ask before
 * showing them.
 */
#include "terminal/completion.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "platform/home_folder.h"
#include "terminal/candidate_columns.h"
#include "terminal/typed_text.h"

namespace tarvila::terminal {

namespace {

// The entry's own type saves a stat for most names. Only a link, or a file system that reports no
// type, needs one; stat follows links, so a link to a folder counts and a dangling one does not.
bool IsFolder(const std::string& folder, const dirent& entry) {
  if (entry.d_type == DT_DIR) return true;
  if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK) return false;
  struct stat status {};
  return stat((folder + "/" + entry.d_name).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::vector<Candidate> WordCandidates(const std::string& typed,
                                      const std::vector<std::string>& words) {
  std::vector<Candidate> candidates;
  for (const std::string& word : words) {
    if (word.starts_with(typed)) candidates.push_back({word, word});
  }
  return candidates;
}

}  // namespace

// The result is a view into the first candidate's text, so it must not outlive `candidates`. For
// "exit" and "export" it is "ex".
std::string_view CommonPrefix(const std::vector<Candidate>& candidates) {
  std::string_view common = candidates.front().text;
  for (const Candidate& candidate : candidates) {
    const std::string_view text = candidate.text;
    // Given both ends, mismatch stops at the shorter text, so a candidate that is a prefix of
    // another is not read past its end.
    const auto differ = std::mismatch(common.begin(), common.end(), text.begin(), text.end());
    common = common.substr(0, static_cast<std::size_t>(differ.first - common.begin()));
  }
  while (!common.empty() && !IsText(common)) common.remove_suffix(1);
  return common;
}

std::vector<FolderEntry> ReadFolder(const std::string& path, std::string_view start) {
  std::vector<FolderEntry> entries;
  DIR* listing = opendir(path.c_str());
  if (listing == nullptr) return entries;
  while (const dirent* entry = readdir(listing)) {
    // Tested before IsFolder, which may cost a stat for each entry.
    if (!std::string_view(entry->d_name).starts_with(start)) continue;
    entries.push_back({entry->d_name, IsFolder(path, *entry)});
  }
  closedir(listing);
  return entries;
}

std::vector<Candidate> FileCandidates(const std::string& typed, const FolderReader& read_folder,
                                      std::string_view home_folder) {
  const std::size_t slash = typed.rfind('/');
  // Keeps its slash: "src/ma" splits into "src/" and "ma", and "ma" into "" and "ma".
  const std::string folder_part = slash == std::string::npos ? "" : typed.substr(0, slash + 1);
  const std::string name_part = typed.substr(folder_part.size());
  // The candidates keep the folder as typed, "~/" too, as shells do.
  const std::optional<std::string> folder =
      platform::InHomeFolder(std::string_view(folder_part), home_folder);
  std::vector<Candidate> candidates;
  if (!folder) return candidates;
  // With no folder typed, the current one is read.
  for (const FolderEntry& entry : read_folder(folder->empty() ? "." : *folder, name_part)) {
    const std::string_view name = entry.name;
    // The start is tested again because a reader may return more names than asked for.
    if (name == "." || name == ".." || !name.starts_with(name_part)) continue;
    if (name.starts_with('.') && !name_part.starts_with('.')) continue;
    if (HoldsControlCharacter(name)) continue;
    const std::string shown = entry.name + (entry.folder ? "/" : "");
    candidates.push_back({folder_part + shown, shown});
  }
  return candidates;
}

// The first Tab adds what all candidates share; a Tab that can add nothing
// lists the candidates when it follows another such Tab.
TabAction TabCompletion::Press(const platform::LineRequest& line, const std::string& typed) {
  std::vector<Candidate> candidates = CandidatesFor(line, typed);
  if (candidates.empty()) return {};
  const std::string_view common = CommonPrefix(candidates);
  if (common.size() > typed.size()) {
    // Holds the line as it will read once the insertion is made, so another Tab straight after it
    // counts as repeated: "e" becomes "ex", and the next Tab lists "exit" and "export" without a
    // beep.
    left_ = std::string(common);
    return {.kind = TabAction::Kind::kInsert,
            .insertion = std::string(common.substr(typed.size()))};
  }
  // Compared before left_ is overwritten. An unset left_ equals no text, not even an empty line.
  const bool repeated = left_ == typed;
  left_ = typed;
  if (candidates.size() == 1) return {.kind = TabAction::Kind::kComplete};
  if (!repeated) return {.kind = TabAction::Kind::kBeep};
  return {.kind = TabAction::Kind::kList, .candidates = std::move(candidates)};
}

// A command is a whole line, so what lies before the cursor is the word.
std::vector<Candidate> TabCompletion::CandidatesFor(const platform::LineRequest& line,
                                                    const std::string& typed) const {
  if (line.file_name) return FileCandidates(typed, read_folder_, home_folder_);
  if (line.command) return WordCandidates(typed, line.words);
  return {};
}

std::vector<std::string> ListingRows(const std::vector<Candidate>& candidates,
                                     std::size_t window_width) {
  // These views point into `candidates`; sorting them copies no names.
  std::vector<std::string_view> sorted;
  for (const Candidate& candidate : candidates) sorted.push_back(candidate.shown);
  std::sort(sorted.begin(), sorted.end());
  std::vector<ShownName> names;
  for (std::string_view shown : sorted) {
    std::string text = ShownOnTerminal(shown);
    // Measured on the text as shown, since replaced characters can change the width, and before
    // that text is moved away.
    const std::size_t width = ColumnsOnTerminal(text);
    names.push_back({std::move(text), width});
  }
  return CandidateRows(names, window_width);
}

// In a window 24 rows high, 22 rows are listed at once and 23 ask first.
bool ListingAsksFirst(std::size_t count, std::size_t rows, std::size_t window_height) {
  // The row of the line below the listing counts too.
  return count > kCandidatesListedUnasked || rows + 1 >= window_height;
}

std::optional<bool> ListingAnswer(wchar_t key, std::wstring_view yes_letters,
                                  std::wstring_view no_letters) {
  // Yes is tested first, so a letter in both sets means yes.
  if (key == L' ' || yes_letters.find(key) != std::wstring_view::npos) return true;
  if (key == L'\x7f' || key == L'\x1b' || no_letters.find(key) != std::wstring_view::npos) {
    return false;
  }
  return std::nullopt;
}

}  // namespace tarvila::terminal
