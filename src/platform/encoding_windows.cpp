#include <windows.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <stdexcept>

#include "platform/code_pages_windows.h"
#include "platform/encoding.h"

namespace tarvila::platform {

namespace {

bool IsAscii(unsigned unit) {
  return unit < 0x80;
}

int CheckedLength(std::size_t size) {
  if (size > INT_MAX) throw std::length_error("text too long to convert");
  return static_cast<int>(size);
}

// The system's own conversions, without flags: what they do with bytes and
// characters the code page lacks is what the user's other programs do too.
std::u16string DecodeWithCodePage(UINT code_page, std::string_view bytes) {
  if (bytes.empty()) return {};
  const int size = CheckedLength(bytes.size());
  const int length = MultiByteToWideChar(code_page, 0, bytes.data(), size, nullptr, 0);
  std::u16string text(static_cast<std::size_t>(length), u'\0');
  MultiByteToWideChar(code_page, 0, bytes.data(), size, reinterpret_cast<wchar_t*>(text.data()),
                      length);
  return text;
}

std::string EncodeWithCodePage(UINT code_page, std::u16string_view text) {
  if (text.empty()) return {};
  const int size = CheckedLength(text.size());
  const auto* units = reinterpret_cast<const wchar_t*>(text.data());
  const int length = WideCharToMultiByte(code_page, 0, units, size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(code_page, 0, units, size, bytes.data(), length, nullptr, nullptr);
  return bytes;
}

UINT CodePageOrThrow(const std::string& encoding) {
  const std::optional<UINT> code_page = CodePageOfEncoding(encoding);
  CPINFOEXW info;
  if (!code_page || !GetCPInfoExW(*code_page, 0, &info)) {
    throw std::runtime_error("cannot convert between " + encoding + " and UTF-16");
  }
  return *code_page;
}

bool CodePageKeepsAscii(UINT code_page) {
  std::string bytes;
  std::u16string text;
  for (char c = 0; IsAscii(static_cast<unsigned char>(c)); ++c) {
    bytes.push_back(c);
    text.push_back(static_cast<char16_t>(c));
  }
  return DecodeWithCodePage(code_page, bytes) == text &&
         EncodeWithCodePage(code_page, text) == bytes;
}

// A code page whose characters are all one byte long decodes byte by byte.
std::optional<std::array<char16_t, 256>> ByteCharacterTable(UINT code_page) {
  CPINFOEXW info;
  if (!GetCPInfoExW(code_page, 0, &info) || info.MaxCharSize != 1) return std::nullopt;
  std::array<char16_t, 256> table{};
  for (unsigned byte = 0; byte < table.size(); ++byte) {
    const std::u16string alone = DecodeWithCodePage(code_page, std::string(1, char(byte)));
    if (alone.size() != 1) return std::nullopt;
    table[byte] = alone.front();
  }
  return table;
}

}  // namespace

struct TextCodec::Converters {
  UINT code_page;
  // Learnt from the system when first needed.
  std::optional<bool> keeps_ascii;
  std::optional<std::optional<std::array<char16_t, 256>>> byte_characters;
};

TextCodec::TextCodec(std::string_view encoding)
    : name_(encoding), converters_(new Converters{CodePageOrThrow(name_)}) {}

TextCodec::~TextCodec() = default;

bool TextCodec::KeepsAscii() const {
  if (!converters_->keeps_ascii)
    converters_->keeps_ascii = CodePageKeepsAscii(converters_->code_page);
  return *converters_->keeps_ascii;
}

const std::array<char16_t, 256>* TextCodec::ByteCharacters() const {
  if (!converters_->byte_characters) {
    converters_->byte_characters = ByteCharacterTable(converters_->code_page);
  }
  const auto& table = *converters_->byte_characters;
  return table ? &*table : nullptr;
}

// A call into the system costs more than a short text's conversion, so texts
// that need no call are converted here: ASCII, and every text of a code page
// whose bytes are characters of their own.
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
  return DecodeWithCodePage(converters_->code_page, bytes);
}

std::string TextCodec::Encode(std::u16string_view text) const {
  const auto is_ascii = [](char16_t unit) { return IsAscii(unit); };
  if (std::all_of(text.begin(), text.end(), is_ascii) && KeepsAscii()) {
    return std::string(text.begin(), text.end());
  }
  return EncodeWithCodePage(converters_->code_page, text);
}

bool SameEncoding(std::string_view a, std::string_view b) {
  const std::optional<UINT> first = CodePageOfEncoding(a);
  const std::optional<UINT> second = CodePageOfEncoding(b);
  return first && second ? *first == *second : a == b;
}

}  // namespace tarvila::platform
