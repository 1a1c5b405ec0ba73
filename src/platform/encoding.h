// Conversion between one byte encoding and Unicode (UTF-16) text.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarvila::platform {

// For one thread at a time: the system's converters keep their state, and
// the quick ways' tables are filled on their first use.
class TextCodec {
 public:
  // Whether the system converts `encoding` both ways, which is whether a
  // codec of it can be made.
  static bool Supports(std::string_view encoding);

  // `encoding` is a name the system's converter knows, e.g. "UTF-8", "CP1251".
  // Throws std::runtime_error when the system cannot convert it.
  explicit TextCodec(std::string_view encoding);
  ~TextCodec();
  TextCodec(const TextCodec&) = delete;
  TextCodec& operator=(const TextCodec&) = delete;

  // Bytes that do not make a valid character become U+FFFD, and decoding
  // goes on after them: one replacement per byte with iconv, one per invalid
  // sequence with the Windows converter.
  std::u16string Decode(std::string_view bytes) const;
  // Every character the encoding lacks (and every unpaired surrogate) becomes
  // "?", one per character. The Windows converter writes its best fit where
  // it has one ("e" for "é"), one "?" per UTF-16 unit otherwise, and U+FFFD
  // into UTF-8.
  std::string Encode(std::u16string_view text) const;

  // For names where the system names files with bytes (POSIX file names and
  // command-line arguments): nothing is lost, so that a name given is the
  // name opened. Each byte that does not make a valid character becomes the
  // lone surrogate U+DC00 + byte (U+DC80 to U+DCFF for the high bytes), and
  // EncodeName turns such a surrogate back into its byte: EncodeName of
  // DecodeName gives every byte back. A valid character never decodes to a
  // lone surrogate, so the two cannot be confused. Show such a name with
  // ShownName. Where the system names files in UTF-16 (Windows) there is
  // nothing to keep, and DecodeName is Decode.
  std::u16string DecodeName(std::string_view bytes) const;
  // Runs between escaped bytes are encoded as Encode does.
  std::string EncodeName(std::u16string_view name) const;

  const std::string& Name() const { return name_; }

  // Whether every ASCII character is the one byte of the same value, both ways.
  bool KeepsAscii() const;
  // For an encoding in which every byte is a character of its own (CP1251,
  // KOI8-R), the Unicode unit of each byte value, U+FFFD for unassigned
  // ones (on Windows the control character of the same value, as the system
  // decodes them); null for others (UTF-8). Decoding such an encoding is a
  // lookup.
  const std::array<char16_t, 256>* ByteCharacters() const;

 private:
  // The system's own conversions, one file per system; the quick ways of
  // Decode and Encode stand in front of them.
  std::u16string SystemDecode(std::string_view bytes) const;
  // SystemDecode, with each invalid byte escaped as DecodeName says.
  std::u16string SystemDecodeName(std::string_view bytes) const;
  std::string SystemEncode(std::u16string_view text) const;
  std::optional<std::array<char16_t, 256>> SystemByteCharacters() const;

  struct Converters;
  std::string name_;
  std::unique_ptr<Converters> converters_;
  // Learnt from the system when first needed.
  mutable std::optional<bool> keeps_ascii_;
  mutable std::optional<std::optional<std::array<char16_t, 256>>> byte_characters_;
};

// A name of DecodeName as it is shown to the user: each escaped byte as
// U+FFFD, the mark of a byte that no character stands for.
std::u16string ShownName(std::u16string_view name);

// An encoding name in the one spelling both systems' lookups compare: letters
// and digits only, upper case, "WINDOWS" written "CP" ("windows-1251" is
// "CP1251", "utf8" and "UTF-8" are "UTF8").
std::string NormalizedEncodingName(std::string_view name);

// Whether two encoding names denote the same encoding ("cp1251" and
// "WINDOWS-1251", "utf8" and "UTF-8").
bool SameEncoding(std::string_view a, std::string_view b);

}  // namespace tarvila::platform
