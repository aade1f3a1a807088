// The stored command-list walk over a "cmd" value of arbitrary bytes.
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_targets.h"
#include "platform/coding.h"
#include "registry/command_object.h"
#include "registry/registry_paths.h"
#include "registry/zel_registry.h"
#include "support/fake_platform.h"

namespace dezodi::fuzz {
namespace {

uint32_t Field(const uint8_t* record, int index) { return GetFixed32(record + 4 * index); }

}  // namespace

// The first byte picks the value's type (the walk must not care); the rest
// is the value.
int CommandListTarget(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const auto type = static_cast<platform::ValueType>(data[0] % 12);
  const std::vector<uint8_t> value(data + 1, data + size);

  constexpr int32_t kSchemes[] = {2, -1, INT32_MIN};
  const int32_t scheme = kSchemes[data[0] / 12 % 3];
  testing::FakePlatform platform;
  platform.fake_registry().PutValue(platform::RegistryRoot::kLocalMachine,
                                    std::string(paths::kSchemeBase) + "\\" + std::to_string(scheme),
                                    paths::kCommandListValue, type, value);

  CZELRegistry store(platform.registry());
  CommandList list;
  const int32_t result = store.LoadCommands(scheme, list);

  // What the walk must give: nothing for a value over 4096 bytes; else one
  // object per leading whole record with Size 36, and success only when
  // every byte was such a record.
  size_t expected = 0;
  bool whole = value.size() <= 4096;
  if (whole) {
    size_t offset = 0;
    for (; offset + kCommandRecordSize <= value.size(); offset += kCommandRecordSize) {
      if (Field(value.data() + offset, 0) != kCommandRecordSize) break;
      ++expected;
    }
    whole = offset == value.size();
  }
  FUZZ_CHECK(result == (whole ? 1 : 0));
  FUZZ_CHECK(list.size() == expected);
  for (size_t i = 0; i < list.size(); ++i) {
    const uint8_t* record = value.data() + i * kCommandRecordSize;
    const CZELCommandObject& c = *list[i];
    const uint32_t fields[] = {c.Size,  c.Id,        c.Param0, c.Param1,   c.Flag,
                               c.Event, c.Reserved0, c.State,  c.Reserved1};
    for (int f = 0; f < 9; ++f) FUZZ_CHECK(fields[f] == Field(record, f));
  }

  // Objects already in the list stay; the walk only appends.
  CommandList longer;
  longer.push_back(std::make_unique<CZELCommandObject>());
  store.LoadCommands(scheme, longer);
  FUZZ_CHECK(longer.size() == expected + 1);
  return 0;
}

}  // namespace dezodi::fuzz
