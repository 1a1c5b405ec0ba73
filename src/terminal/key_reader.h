// The keys the line editor gets from the bytes typed on the terminal: each
// character as the current locale decodes it (a byte that begins none as a
// replacement character, typed_text.h), and each special key's escape
// sequence as the one sequence the editor binds for it, or as nothing
// (key_sequences.h). A terminal sends a key's sequence at once, so the rest
// of a sequence is waited for only a little after its ESC; where it does not
// come in that time, the ESC is a key of its own (vi's command mode, or Alt
// typed as ESC and a letter).
//
// The reader does no waiting of its own: the caller's wait hands it the
// bytes, so that the signals and the drawing between two bytes stay the
// editor's, and a test can play bytes with pauses between them.
#pragma once

#include <functional>
#include <string>

#include "terminal/typed_text.h"

namespace tarvila::terminal {

// How long the rest of an escape sequence may take after its ESC.
inline constexpr int kSequencePatience = 100;  // milliseconds

// What one wait for a typed byte ended with.
struct TypedByte {
  enum class Kind {
    kByte,       // `byte` was typed
    kTimeout,    // nothing within the patience
    kInterrupt,  // Ctrl+C
    kEnd,        // the end of the input
    kError,      // the read failed; errno says why
  };
  Kind kind = Kind::kByte;
  char byte = 0;
};

// Waits at most `patience` milliseconds for the next typed byte, for ever
// where it is negative.
using ByteWait = std::function<TypedByte(int patience)>;

class KeyReader {
 public:
  struct Key {
    enum class Kind {
      kKey,        // `key` is the editor's next key
      kInterrupt,  // Ctrl+C: the keys typed and not yet handed over are gone
      kEnd,        // the end of the input, with no key left
      kError,      // the wait failed
    };
    Kind kind = Kind::kKey;
    wchar_t key = 0;
  };

  // The next key, waiting through `wait` while none is ready: for ever
  // between keys, kSequencePatience inside a sequence. The bytes of a
  // sequence cut short by the end of the input are keys of their own.
  Key Next(const ByteWait& wait);

  // Drops what is left of the sequence whose first key Next has just handed
  // over (a question that takes one key takes a special key whole).
  void DropRestOfSequence() { ready_.clear(); }

 private:
  void PassTypedKeysOn(bool sequence_waited);

  TypedTextDecoder decoder_;
  std::wstring typed_;  // decoded, not yet looked at for sequences
  std::wstring ready_;  // for the editor, sequences made its own
};

}  // namespace tarvila::terminal
