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

}  // namespace tarvila::platform
