// Loads arbitrary bytes as "City.dat". A file is either refused whole or
// gives cities whose names fit their room, and the loaded list, saved and
// loaded again, gives the same cities bit for bit.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/errors.h"
#include "files/files.h"
#include "scratch_directory.h"
#include "storage/database_file.h"

namespace {

using tarvila::Cities;
using tarvila::EInOutError;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

std::u16string Path(const std::string& ascii_path) {
  return std::u16string(ascii_path.begin(), ascii_path.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const tarvila::test::ScratchDirectory scratch;
  static const tarvila::files::SystemFileSystem files("UTF-8");
  const std::string loaded_path = scratch / "City.dat";
  const std::string saved_path = scratch / "Again.dat";
  tarvila::test::WriteFile(loaded_path, std::string(reinterpret_cast<const char*>(data), size));

  Cities cities;
  try {
    cities = tarvila::LoadCities(files, Path(loaded_path));
  } catch (const EInOutError&) {
    return 0;  // a damaged file is refused whole
  }
  if (static_cast<std::size_t>(cities.Count()) != size / tarvila::city_record::kSize) {
    Fail("not one city per whole record");
  }
  for (const tarvila::TCity& city : cities.All()) {
    if (city.Name.length > tarvila::kNameCapacity) Fail("a name longer than its room");
  }
  tarvila::SaveCities(files, Path(saved_path), cities);
  const Cities again = tarvila::LoadCities(files, Path(saved_path));
  if (again.Count() != cities.Count()) Fail("a different number of cities");
  for (std::int32_t i = 0; i < cities.Count(); ++i) {
    if (!(again.At(i) == cities.At(i))) Fail("a city changed on its way through the file");
  }
  return 0;
}
