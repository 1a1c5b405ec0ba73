#include <windows.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <stdexcept>

#include "platform/code_pages_windows.h"
#include "platform/encoding.h"

namespace tarvila::platform {

namespace {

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

// The code page of `encoding`, where the system has one and can convert it.
std::optional<UINT> InstalledCodePage(std::string_view encoding) {
  const std::optional<UINT> code_page = CodePageOfEncoding(encoding);
  CPINFOEXW info;
  if (!code_page || !GetCPInfoExW(*code_page, 0, &info)) return std::nullopt;
  return code_page;
}

UINT CodePageOrThrow(const std::string& encoding) {
  const std::optional<UINT> code_page = InstalledCodePage(encoding);
  if (!code_page) throw std::runtime_error("cannot convert between " + encoding + " and UTF-16");
  return *code_page;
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
};

bool TextCodec::Supports(std::string_view encoding) {
  return InstalledCodePage(encoding).has_value();
}

TextCodec::TextCodec(std::string_view encoding)
    : name_(encoding), converters_(new Converters{CodePageOrThrow(name_)}) {}

TextCodec::~TextCodec() = default;

std::u16string TextCodec::SystemDecode(std::string_view bytes) const {
  return DecodeWithCodePage(converters_->code_page, bytes);
}

// Windows names files in UTF-16: a name typed or given in a code page names
// the file its characters spell, and there are no bytes to keep.
std::u16string TextCodec::SystemDecodeName(std::string_view bytes) const {
  return SystemDecode(bytes);
}

std::string TextCodec::SystemEncode(std::u16string_view text) const {
  return EncodeWithCodePage(converters_->code_page, text);
}

std::optional<std::array<char16_t, 256>> TextCodec::SystemByteCharacters() const {
  return ByteCharacterTable(converters_->code_page);
}

bool SameEncoding(std::string_view a, std::string_view b) {
  const std::optional<UINT> first = CodePageOfEncoding(a);
  const std::optional<UINT> second = CodePageOfEncoding(b);
  return first && second ? *first == *second : a == b;
}

}  // namespace tarvila::platform
