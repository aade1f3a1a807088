// The listing pass of the function definition file over arbitrary bytes.
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "datafiles/function_def_loader.h"
#include "fuzz_check.h"
#include "fuzz_platform.h"
#include "fuzz_targets.h"
#include "platform/text.h"

namespace dezodi::fuzz {
namespace {

// The header number by the C library's own conversion, clamped to 32 bits:
// what ParseFunctionHeaderNumber promises, computed another way.
int32_t ReferenceHeaderNumber(const std::string& field) {
  if (field.size() <= 9) return 0;
  const std::string rest = field.substr(9);  // strtoll stops at a NUL, as the parser does
  errno = 0;
  long long value = std::strtoll(rest.c_str(), nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace

int FunctionIdsTarget(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  // Every line's first field, as the listing pass reads it: the search
  // over the whole text finds the numbers the line rule gives.
  size_t header_lines = 0;
  ZELValueArray by_lines;
  size_t pos = 0;
  while (pos <= bytes.size()) {
    size_t end = bytes.find('\n', pos);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(pos, end - pos);
    if (end < bytes.size() && !line.empty() && line.back() == '\r') line.pop_back();
    const std::string field = line.substr(0, line.find(','));
    FUZZ_CHECK(ParseFunctionHeaderNumber(field) == ReferenceHeaderNumber(field));
    if (field.find("[Function") != std::string::npos) {
      ++header_lines;
      by_lines.push_back(static_cast<uint32_t>(ReferenceHeaderNumber(field)));
    }
    pos = end + 1;
  }
  ZELValueArray searched;
  ListFunctionHeaders(bytes, &searched);
  FUZZ_CHECK(searched == by_lines);

  FuzzPlatform platform;
  platform.PutFile("C:\\Tools\\data\\data.ini", bytes);
  CZELFunctionDefLoader loader(platform);
  ZELValueArray ids = {1, 2, 3};
  FUZZ_CHECK(loader.ReadFunctionIDs(ids) == 1);
  FUZZ_CHECK(ids.size() <= header_lines);
  // Every listed identifier is enabled in its own section.
  for (size_t i = 0; i < ids.size() && i < 16; ++i) {
    const ZELString section = Widen("Function") + FormatInt(static_cast<int32_t>(ids[i]));
    FUZZ_CHECK(platform.profile().ReadProfileInt(section, Widen("Enable"), 999,
                                                 Widen("C:\\Tools\\data\\data.ini")) == 1);
  }

  // A missing file: 0 and an empty list.
  platform.RemoveFile("C:\\Tools\\data\\data.ini");
  FUZZ_CHECK(loader.ReadFunctionIDs(ids) == 0);
  FUZZ_CHECK(ids.empty());
  return 0;
}

}  // namespace dezodi::fuzz
