// A typist for the key reader: plays typed bytes, pauses, Ctrl+C and failed
// reads through the reader's wait, noting the patience of every wait.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "terminal/key_reader.h"

namespace tarvila::test {

// Each event is what one wait gets: a byte, Ctrl+C, a failed read, or
// kTimeout for a pause longer than any patience, which a wait for ever
// sits through. After the last event the input ends.
class Typist {
 public:
  explicit Typist(std::vector<terminal::TypedByte> events) : events_(std::move(events)) {}

  terminal::TypedByte operator()(int patience) {
    patiences_.push_back(patience);
    while (next_ < events_.size()) {
      const terminal::TypedByte event = events_[next_++];
      if (event.kind == terminal::TypedByte::Kind::kTimeout && patience < 0) continue;
      return event;
    }
    return {terminal::TypedByte::Kind::kEnd};
  }

  const std::vector<int>& patiences() const { return patiences_; }

 private:
  std::vector<terminal::TypedByte> events_;
  std::size_t next_ = 0;
  std::vector<int> patiences_;
};

// A script in which every byte is typed but "|", a pause, "#", Ctrl+C, and
// "!", a failed read.
inline std::vector<terminal::TypedByte> Script(std::string_view script) {
  using Kind = terminal::TypedByte::Kind;
  std::vector<terminal::TypedByte> events;
  for (const char c : script) {
    switch (c) {
      case '|':
        events.push_back({Kind::kTimeout});
        break;
      case '#':
        events.push_back({Kind::kInterrupt});
        break;
      case '!':
        events.push_back({Kind::kError});
        break;
      default:
        events.push_back({Kind::kByte, c});
    }
  }
  return events;
}

// Every key the reader hands over for `typist` up to the end of its input,
// Ctrl+C as "#" and a failed read as "!", which ends the reading.
inline std::wstring ReadAllKeys(Typist& typist) {
  terminal::KeyReader reader;
  const terminal::ByteWait wait = [&typist](int patience) { return typist(patience); };
  std::wstring keys;
  for (;;) {
    const terminal::KeyReader::Key key = reader.Next(wait);
    switch (key.kind) {
      case terminal::KeyReader::Key::Kind::kKey:
        keys += key.key;
        break;
      case terminal::KeyReader::Key::Kind::kInterrupt:
        keys += L'#';
        break;
      case terminal::KeyReader::Key::Kind::kError:
        return keys + L'!';
      case terminal::KeyReader::Key::Kind::kEnd:
        return keys;
    }
  }
}

}  // namespace tarvila::test
