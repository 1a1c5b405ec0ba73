#include "terminal/key_reader.h"

#include "terminal/key_sequences.h"

namespace tarvila::terminal {

// `typed_` never holds more than the start of one sequence when a byte comes
// (every whole key has gone on by then), and a scan looks at no more than
// the longest sequence, so each byte costs the same however long the paste.
KeyReader::Key KeyReader::Next(const ByteWait& wait) {
  bool sequence_waited = false;
  while (ready_.empty()) {
    if (!typed_.empty()) {
      PassTypedKeysOn(sequence_waited);
      sequence_waited = false;
      if (!ready_.empty()) break;
    }
    const TypedByte got = wait(typed_.empty() ? -1 : kSequencePatience);
    switch (got.kind) {
      case TypedByte::Kind::kByte:
        decoder_.Feed(got.byte, typed_);
        break;
      case TypedByte::Kind::kTimeout:
        sequence_waited = true;
        break;
      case TypedByte::Kind::kInterrupt:
        decoder_.Reset();
        typed_.clear();
        return {Key::Kind::kInterrupt};
      case TypedByte::Kind::kEnd:
        if (typed_.empty()) return {Key::Kind::kEnd};
        // No more of the sequence can come.
        sequence_waited = true;
        break;
      case TypedByte::Kind::kError:
        return {Key::Kind::kError};
    }
  }
  const wchar_t key = ready_.front();
  ready_.erase(0, 1);
  return {Key::Kind::kKey, key};
}

// Moves the typed keys to the editor's, a sequence once it is whole; when
// its rest has not come in time, its ESC goes on alone.
void KeyReader::PassTypedKeysOn(bool sequence_waited) {
  while (!typed_.empty()) {
    const KeySequenceScan scan = ScanKeySequence(typed_);
    if (scan.kind == KeySequenceScan::Kind::kPartial && !sequence_waited) return;
    if (scan.kind == KeySequenceScan::Kind::kWhole) {
      ready_ += EditorKeysFor(std::wstring_view(typed_).substr(0, scan.length));
      typed_.erase(0, scan.length);
    } else {
      ready_ += typed_.front();
      typed_.erase(0, 1);
      sequence_waited = false;
    }
  }
}

}  // namespace tarvila::terminal
