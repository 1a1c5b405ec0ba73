#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <bit>
#include <optional>
#include <stdexcept>

#include "platform/encoding.h"

namespace tarvila::platform {

namespace {

constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
constexpr char16_t kReplacementCharacter = u'\uFFFD';
// The escape of byte 0; DecodeName's escapes follow it.
constexpr char16_t kFirstEscape = u'\xDC00';
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

iconv_t OpenConverter(const std::string& to, const std::string& from) {
  iconv_t converter = iconv_open(to.c_str(), from.c_str());
  if (converter == kNoConverter) {
    throw std::runtime_error("cannot convert between " + from + " and " + to);
  }
  return converter;
}

bool IsHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Runs one conversion over the whole input. Where the converter stops at
// something it cannot take, one unit `replacement(rest)` is written and
// `skip(rest)` input bytes are passed over.
template <typename Output, typename Replace, typename Skip>
Output Convert(iconv_t converter, std::string_view input, Replace replacement, Skip skip) {
  using Unit = typename Output::value_type;
  Output output(input.size() + 16, Unit{});
  std::size_t used = 0;  // output units written so far
  char* in = const_cast<char*>(input.data());
  std::size_t in_left = input.size();
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  while (in_left > 0) {
    char* out = reinterpret_cast<char*>(output.data() + used);
    std::size_t out_left = (output.size() - used) * sizeof(Unit);
    const std::size_t result = iconv(converter, &in, &in_left, &out, &out_left);
    const int error = errno;
    used = output.size() - out_left / sizeof(Unit);
    if (result != static_cast<std::size_t>(-1)) continue;
    if (error == E2BIG || used == output.size()) {
      output.resize(output.size() * 2);
      if (error == E2BIG) continue;
    }
    // EILSEQ or EINVAL: an invalid, cut-off or unconvertible character.
    const std::string_view rest(in, in_left);
    output[used++] = replacement(rest);
    const std::size_t skipped = skip(rest);
    in += skipped;
    in_left -= skipped;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
  }
  output.resize(used);
  return output;
}

// How many bytes of UTF-16 text make the character at its start.
std::size_t Utf16CharacterBytes(std::string_view rest) {
  char16_t units[2] = {};
  std::copy_n(rest.data(), std::min(rest.size(), sizeof units), reinterpret_cast<char*>(units));
  const bool pair =
      rest.size() >= sizeof units && IsHighSurrogate(units[0]) && IsLowSurrogate(units[1]);
  return std::min(rest.size(), pair ? sizeof units : sizeof(char16_t));
}

std::size_t OneByte(std::string_view) {
  return 1;
}

std::u16string DecodeWithConverter(iconv_t decoder, std::string_view bytes) {
  return Convert<std::u16string>(
      decoder, bytes, [](std::string_view) { return kReplacementCharacter; }, OneByte);
}

// Each byte the converter stops at becomes its escape.
std::u16string DecodeNameWithConverter(iconv_t decoder, std::string_view bytes) {
  return Convert<std::u16string>(
      decoder, bytes,
      [](std::string_view rest) {
        return static_cast<char16_t>(kFirstEscape + static_cast<unsigned char>(rest.front()));
      },
      OneByte);
}

std::string EncodeWithConverter(iconv_t encoder, std::u16string_view text) {
  const std::string_view bytes(reinterpret_cast<const char*>(text.data()),
                               text.size() * sizeof(char16_t));
  return Convert<std::string>(
      encoder, bytes, [](std::string_view) { return '?'; }, Utf16CharacterBytes);
}

// What the converter makes of one byte alone, from its first state and with
// no flush after: the one unit it gives at once, U+FFFD where it refuses the
// byte, and nothing where it asks for more (the byte starts a longer
// character), holds the byte back (to join it with the next, as converters
// that compose accents do), shifts state without a character, or gives
// more than one unit.
std::optional<char16_t> LoneByteUnit(iconv_t decoder, char byte) {
  char16_t units[2];
  char* in = &byte;
  std::size_t in_left = 1;
  char* out = reinterpret_cast<char*>(units);
  std::size_t out_left = sizeof units;
  iconv(decoder, nullptr, nullptr, nullptr, nullptr);
  if (iconv(decoder, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1)) {
    if (errno == EILSEQ) return kReplacementCharacter;
    return std::nullopt;
  }
  if (out_left != sizeof units - sizeof(char16_t)) return std::nullopt;
  return units[0];
}

// Whether the converter refuses `byte` whatever byte follows it, rather than
// taking the two as one character.
bool RefusedBeforeEveryByte(iconv_t decoder, unsigned byte,
                            const std::array<char16_t, 256>& table) {
  std::string pairs;
  for (unsigned next = 0; next < table.size(); ++next) {
    pairs.push_back(static_cast<char>(byte));
    pairs.push_back(static_cast<char>(next));
  }
  const std::u16string decoded = DecodeWithConverter(decoder, pairs);
  if (decoded.size() != pairs.size()) return false;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (decoded[i] != table[static_cast<unsigned char>(pairs[i])]) return false;
  }
  return true;
}

// The converter is asked rather than told by name. A byte it turns into one
// unit at once, holding nothing back and asking for nothing more, is that
// character whatever follows; the few it refuses alone might still start a
// longer character, and are tried before every byte. Asking for each pair of
// bytes instead costs milliseconds, more than the listings it speeds up.
std::optional<std::array<char16_t, 256>> ByteCharacterTable(iconv_t decoder) {
  std::array<char16_t, 256> table{};
  for (unsigned byte = 0; byte < table.size(); ++byte) {
    const std::optional<char16_t> unit = LoneByteUnit(decoder, static_cast<char>(byte));
    if (!unit) return std::nullopt;
    table[byte] = *unit;
  }
  for (unsigned byte = 0; byte < table.size(); ++byte) {
    if (table[byte] == kReplacementCharacter && !RefusedBeforeEveryByte(decoder, byte, table)) {
      return std::nullopt;
    }
  }
  return table;
}

}  // namespace

struct TextCodec::Converters {
  iconv_t decoder;
  iconv_t encoder;
};

bool TextCodec::Supports(std::string_view encoding) {
  const std::string name(encoding);
  const iconv_t decoder = iconv_open(kUtf16, name.c_str());
  const iconv_t encoder = iconv_open(name.c_str(), kUtf16);
  const bool supported = decoder != kNoConverter && encoder != kNoConverter;
  if (decoder != kNoConverter) iconv_close(decoder);
  if (encoder != kNoConverter) iconv_close(encoder);
  return supported;
}

TextCodec::TextCodec(std::string_view encoding)
    : name_(encoding), converters_(new Converters{OpenConverter(kUtf16, name_), kNoConverter}) {
  try {
    converters_->encoder = OpenConverter(name_, kUtf16);
  } catch (...) {
    iconv_close(converters_->decoder);
    throw;
  }
}

TextCodec::~TextCodec() {
  iconv_close(converters_->decoder);
  iconv_close(converters_->encoder);
}

std::u16string TextCodec::SystemDecode(std::string_view bytes) const {
  return DecodeWithConverter(converters_->decoder, bytes);
}

std::u16string TextCodec::SystemDecodeName(std::string_view bytes) const {
  return DecodeNameWithConverter(converters_->decoder, bytes);
}

std::string TextCodec::SystemEncode(std::u16string_view text) const {
  return EncodeWithConverter(converters_->encoder, text);
}

std::optional<std::array<char16_t, 256>> TextCodec::SystemByteCharacters() const {
  return ByteCharacterTable(converters_->decoder);
}

bool SameEncoding(std::string_view a, std::string_view b) {
  return NormalizedEncodingName(a) == NormalizedEncodingName(b);
}

}  // namespace tarvila::platform
