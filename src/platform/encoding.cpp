// The quick ways in front of the system's converters, the same on every
// system: a call into a converter costs far more than a short text's
// conversion, so texts that need none are converted here: ASCII, and every
// text of an encoding whose bytes are characters of their own.
#include "platform/encoding.h"

#include <algorithm>
#include <cctype>

namespace tarvila::platform {

namespace {

bool IsAscii(unsigned unit) {
  return unit < 0x80;
}

constexpr char16_t kReplacementCharacter = u'\uFFFD';
constexpr char16_t kFirstEscape = u'\xDC00';
constexpr char16_t kLastEscape = u'\xDCFF';

char16_t Escaped(char byte) {
  return static_cast<char16_t>(kFirstEscape + static_cast<unsigned char>(byte));
}

// Whether the unit at `i` is an escaped byte: a low surrogate of the escapes'
// range that no high surrogate before it pairs with.
bool IsEscape(std::u16string_view name, std::size_t i) {
  const bool paired = i > 0 && name[i - 1] >= 0xD800 && name[i - 1] <= 0xDBFF;
  return name[i] >= kFirstEscape && name[i] <= kLastEscape && !paired;
}

}  // namespace

std::string NormalizedEncodingName(std::string_view name) {
  std::string normalized;
  for (const char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      normalized.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
  }
  if (normalized.starts_with("WINDOWS")) normalized.replace(0, 7, "CP");
  return normalized;
}

bool TextCodec::KeepsAscii() const {
  if (!keeps_ascii_) {
    std::string bytes;
    std::u16string text;
    for (char c = 0; IsAscii(static_cast<unsigned char>(c)); ++c) {
      bytes.push_back(c);
      text.push_back(static_cast<char16_t>(c));
    }
    keeps_ascii_ = SystemDecode(bytes) == text && SystemEncode(text) == bytes;
  }
  return *keeps_ascii_;
}

const std::array<char16_t, 256>* TextCodec::ByteCharacters() const {
  if (!byte_characters_) byte_characters_ = SystemByteCharacters();
  const auto& table = *byte_characters_;
  return table ? &*table : nullptr;
}

std::u16string TextCodec::Decode(std::string_view bytes) const {
  const auto is_ascii = [](char c) { return IsAscii(static_cast<unsigned char>(c)); };
  if (std::all_of(bytes.begin(), bytes.end(), is_ascii) && KeepsAscii()) {
    return std::u16string(bytes.begin(), bytes.end());
  }
  if (const auto* table = ByteCharacters()) {
    std::u16string text(bytes.size(), u'\0');
    std::transform(bytes.begin(), bytes.end(), text.begin(),
                   [table](char c) { return (*table)[static_cast<unsigned char>(c)]; });
    return text;
  }
  return SystemDecode(bytes);
}

std::string TextCodec::Encode(std::u16string_view text) const {
  const auto is_ascii = [](char16_t unit) { return IsAscii(unit); };
  if (std::all_of(text.begin(), text.end(), is_ascii) && KeepsAscii()) {
    return std::string(text.begin(), text.end());
  }
  return SystemEncode(text);
}

std::u16string TextCodec::DecodeName(std::string_view bytes) const {
  const auto is_ascii = [](char c) { return IsAscii(static_cast<unsigned char>(c)); };
  if (std::all_of(bytes.begin(), bytes.end(), is_ascii) && KeepsAscii()) {
    return std::u16string(bytes.begin(), bytes.end());
  }
  if (const auto* table = ByteCharacters()) {
    std::u16string name(bytes.size(), u'\0');
    std::transform(bytes.begin(), bytes.end(), name.begin(), [table](char c) {
      const char16_t unit = (*table)[static_cast<unsigned char>(c)];
      return unit == kReplacementCharacter ? Escaped(c) : unit;
    });
    return name;
  }
  return SystemDecodeName(bytes);
}

std::string TextCodec::EncodeName(std::u16string_view name) const {
  std::string bytes;
  std::size_t run = 0;  // where the text not yet encoded starts
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (!IsEscape(name, i)) continue;
    bytes += Encode(name.substr(run, i - run));
    bytes.push_back(static_cast<char>(name[i] - kFirstEscape));
    run = i + 1;
  }
  return bytes + Encode(name.substr(run));
}

std::u16string ShownName(std::u16string_view name) {
  std::u16string shown(name);
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (IsEscape(name, i)) shown[i] = kReplacementCharacter;
  }
  return shown;
}

}  // namespace tarvila::platform
