#include "cities/showing.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

#include "console/numbers.h"
#include "platform/text_case.h"

namespace tarvila {

namespace {

constexpr std::u16string_view kEmptyList = u"Список городов пуст!";

}  // namespace

std::optional<double> Density(const TCity& city) {
  // In 64 bits the number of people is exact for every population.
  const std::int64_t people = std::int64_t{city.Population} * 1000;
  return PerSquareKilometre(static_cast<double>(people), city.Square);
}

// A city's lines built at a cursor, in room the writer measured for them.
class CityWriter::LinesInPlace {
 public:
  explicit LinesInPlace(char* start) : at_(start) {}

  template <typename... Items>
  void Put(const Items&... items) {
    (PutOne(items), ...);
  }
  // Each byte's characters are copied whole, seven bytes, and the cursor
  // moves on by their size; unchanged names go the same way, their whole
  // room at once.
  void PutName(const CityName& name, const AnsiToOutputTable* ansi_bytes) {
    if (ansi_bytes == nullptr) {
      std::memcpy(at_, name.chars.data(), name.chars.size());
      at_ += name.length;
      return;
    }
    for (const char c : name.View()) {
      const OutputCharacter& character = (*ansi_bytes)[static_cast<unsigned char>(c)];
      std::memcpy(at_, character.bytes.data(), character.bytes.size());
      at_ += character.size;
    }
  }
  bool PutQuickFixed(double value, std::string_view separator) {
    char* end = WriteQuickFixedNumber(at_, value, separator);
    if (end == nullptr) return false;
    at_ = end;
    return true;
  }
  void PutBytes(std::string_view bytes) { at_ = std::ranges::copy(bytes, at_).out; }
  char* At() const { return at_; }

  static constexpr std::size_t kIntegerRoom = 24;
  // FixedNumberText's longest text, the exponent form, has 23 characters, all
  // ASCII but the separator, whose bytes are counted apart.
  static constexpr std::size_t kFixedNumberRoom = 32;

 private:
  void PutOne(const Text& text) {
    std::memcpy(at_, text.room.data(), text.room.size());
    at_ += text.prepared.bytes.size();
  }
  void PutOne(std::int64_t number) { at_ = std::to_chars(at_, at_ + kIntegerRoom, number).ptr; }

  char* at_;
};

CityWriter::Text::Text(PreparedText text)
    : prepared(std::move(text)), fits_room(prepared.bytes.size() <= kRoom) {
  if (fits_room) std::ranges::copy(prepared.bytes, room.begin());
}

CityWriter::CityWriter(Dialogue& dialogue, char16_t decimal_separator, Way way)
    : dialogue_(dialogue),
      decimal_separator_(decimal_separator),
      phone_code_(dialogue.Prepare(u"  Тел.код: ")),
      year_(dialogue.Prepare(u"  Основан в: ")),
      year_unit_(dialogue.Prepare(u"г.")),
      population_(dialogue.Prepare(u"  Население: ")),
      population_unit_(dialogue.Prepare(u" тыс.чел.")),
      square_(PrepareFixedLine(u"  Площадь: %f кв.км")),
      density_(PrepareFixedLine(u"  Плотность населения: %f чел./кв.км")),
      after_number_(dialogue.Prepare(u". ")),
      line_end_(dialogue.Prepare(u"\r\n")) {
  if (way == Way::kQuickest) PrepareQuickWay();
}

void CityWriter::PrepareQuickWay() {
  const Text* texts[] = {&phone_code_,      &year_,          &year_unit_,    &population_,
                         &population_unit_, &square_.before, &square_.after, &density_.before,
                         &density_.after,   &after_number_,  &line_end_};
  if (!std::ranges::all_of(texts, &Text::fits_room)) return;
  direct_ = dialogue_.WritesDirectLines();
  if (!direct_) return;
  separator_ = dialogue_.Prepare(std::u16string_view(&decimal_separator_, 1)).bytes;
  // Every text at most once (the line end seven times) in its whole room,
  // four integers (the number in the list among them), two real numbers, and
  // the longest name with the room its last character's copy takes.
  const std::size_t texts_room = (std::size(texts) + 6) * Text::kRoom;
  const std::size_t numbers_room =
      4 * LinesInPlace::kIntegerRoom + 2 * (LinesInPlace::kFixedNumberRoom + separator_.size());
  const std::size_t name_room = (kNameCapacity + 1) * sizeof(OutputCharacter{}.bytes);
  block_.resize(texts_room + numbers_room + name_room);
}

void CityWriter::WriteFacts(const TCity& city) {
  if (direct_) {
    WriteBuilt([&](LinesInPlace& lines) { BuildFacts(lines, city); });
    return;
  }
  dialogue_.WriteTextLine(AnsiText{city.Name.View()});
  dialogue_.WriteTextLine(phone_code_.prepared, std::int64_t{city.PhoneCode});
  dialogue_.WriteTextLine(year_.prepared, std::int64_t{city.Year}, year_unit_.prepared);
  dialogue_.WriteTextLine(population_.prepared, std::int64_t{city.Population},
                          population_unit_.prepared);
  WriteFixedLine(square_, city.Square);
}

void CityWriter::WriteBlock(const TCity& city) {
  if (direct_) {
    WriteBuilt([&](LinesInPlace& lines) { BuildBlock(lines, city); });
    return;
  }
  WriteFacts(city);
  if (const std::optional<double> density = Density(city)) WriteFixedLine(density_, *density);
  dialogue_.WriteTextLine();
}

void CityWriter::WriteNumberedBlock(std::int64_t number, const TCity& city) {
  if (direct_) {
    WriteBuilt([&](LinesInPlace& lines) {
      lines.Put(number, after_number_);
      BuildBlock(lines, city);
    });
    return;
  }
  dialogue_.WritePrompt(number, after_number_.prepared);
  WriteBlock(city);
}

CityWriter::FixedLine CityWriter::PrepareFixedLine(std::u16string_view message_template) const {
  const std::size_t at = message_template.find(kFixedPlaceholder);
  return {Text(dialogue_.Prepare(message_template.substr(0, at))),
          Text(dialogue_.Prepare(message_template.substr(at + kFixedPlaceholder.size())))};
}

// Writes what FormatFixed makes of the template, without making it.
void CityWriter::WriteFixedLine(const FixedLine& line, double value) {
  dialogue_.WriteTextLine(line.before.prepared, FixedNumberText(value, decimal_separator_),
                          line.after.prepared);
}

void CityWriter::BuildFacts(LinesInPlace& lines, const TCity& city) const {
  lines.PutName(city.Name, direct_->ansi_bytes);
  lines.Put(line_end_);
  lines.Put(phone_code_, std::int64_t{city.PhoneCode}, line_end_);
  lines.Put(year_, std::int64_t{city.Year}, year_unit_, line_end_);
  lines.Put(population_, std::int64_t{city.Population}, population_unit_, line_end_);
  BuildFixedLine(lines, square_, city.Square);
}

void CityWriter::BuildBlock(LinesInPlace& lines, const TCity& city) const {
  BuildFacts(lines, city);
  if (const std::optional<double> density = Density(city)) {
    BuildFixedLine(lines, density_, *density);
  }
  lines.Put(line_end_);
}

void CityWriter::BuildFixedLine(LinesInPlace& lines, const FixedLine& line, double value) const {
  lines.Put(line.before);
  if (!lines.PutQuickFixed(value, separator_)) {
    lines.PutBytes(dialogue_.Prepare(FixedNumberText(value, decimal_separator_)).bytes);
  }
  lines.Put(line.after, line_end_);
}

template <typename Build>
void CityWriter::WriteBuilt(Build build) {
  LinesInPlace lines(block_.data());
  build(lines);
  dialogue_.WriteDirectLines(std::string_view(block_.data(), lines.At()));
}

void ShowCity(Dialogue& dialogue, const TCity& city, char16_t decimal_separator) {
  CityWriter(dialogue, decimal_separator).WriteBlock(city);
}

void ShowCities(Dialogue& dialogue, const Cities& cities, char16_t decimal_separator) {
  if (cities.Count() == 0) {
    dialogue.WriteTextLine(kEmptyList);
    return;
  }
  CityWriter writer(dialogue, decimal_separator);
  for (std::int32_t i = 0; i < cities.Count() && !dialogue.StopRequested(); ++i) {
    writer.WriteNumberedBlock(std::int64_t{i} + 1, cities.At(i));
  }
}

void FindCities(Dialogue& dialogue, const Cities& cities, char16_t decimal_separator) {
  if (cities.Count() == 0) {
    dialogue.WriteTextLine(kEmptyList);
    return;
  }
  dialogue.WritePrompt(u"Введите часть имени города для поиска: ");
  std::u16string search = dialogue.ReadTextLine();
  if (search.empty()) return;
  platform::UpperCaseInPlace(search);
  const NameSearch name_search(dialogue, search);
  CityWriter writer(dialogue, decimal_separator);
  for (const TCity& city : cities.All()) {
    if (dialogue.StopRequested()) return;
    if (name_search.Finds(city.Name.View())) writer.WriteBlock(city);
  }
}

NameSearch::NameSearch(const Dialogue& dialogue, std::u16string_view upper_search, Way way)
    : dialogue_(dialogue), search_(upper_search) {
  if (const auto* characters = dialogue.AnsiByteCharacters()) {
    std::u16string upper(characters->begin(), characters->end());
    platform::UpperCaseInPlace(upper);
    upper_units_.emplace();
    std::ranges::copy(upper, upper_units_->begin());
    if (way == Way::kQuickest) PrepareCaseClasses();
  }
}

// Each byte gets the number of its upper-case unit among the distinct ones,
// at most 256 of them, so that a name's bytes are compared as numbers, one
// byte each, instead of being widened to units first. The search text in the
// same numbers is found where the units would be; a unit that no byte has
// can be found in no name.
void NameSearch::PrepareCaseClasses() {
  std::u16string distinct_units;
  case_classes_.emplace();
  for (std::size_t byte = 0; byte < upper_units_->size(); ++byte) {
    const char16_t unit = (*upper_units_)[byte];
    std::size_t number = distinct_units.find(unit);
    if (number == std::u16string::npos) {
      number = distinct_units.size();
      distinct_units += unit;
    }
    (*case_classes_)[byte] = static_cast<char>(number);
  }
  for (const char16_t unit : search_) {
    const std::size_t number = distinct_units.find(unit);
    if (number == std::u16string::npos) {
      found_nowhere_ = true;
      return;
    }
    search_classes_ += static_cast<char>(number);
  }
}

bool NameSearch::Finds(std::string_view name) const {
  if (case_classes_) {
    if (found_nowhere_) return false;
    std::array<char, kNameCapacity> classes;
    const std::size_t size = std::min(name.size(), classes.size());
    std::transform(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(size), classes.begin(),
                   [this](char c) { return (*case_classes_)[static_cast<unsigned char>(c)]; });
    return std::string_view(classes.data(), size).find(search_classes_) != std::string_view::npos;
  }
  return UpperCase(name).find(search_) != std::u16string::npos;
}

std::u16string NameSearch::UpperCase(std::string_view name) const {
  if (!upper_units_) {
    std::u16string upper = dialogue_.DecodeAnsi(name);
    platform::UpperCaseInPlace(upper);
    return upper;
  }
  std::u16string upper(name.size(), u'\0');
  std::ranges::transform(name, upper.begin(),
                         [this](char c) { return (*upper_units_)[static_cast<unsigned char>(c)]; });
  return upper;
}

}  // namespace tarvila
