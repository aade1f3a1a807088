#include "command/command_def_loader.h"

#include <algorithm>
#include <array>
#include <memory>

#include "datafiles/data_file_locator.h"
#include "datafiles/data_file_vocabulary.h"

namespace dezodi {
namespace {

using vocabulary::Wide;

// Values per record in the section list: Id, Param<k>0, Param<k>1, Event,
// State, Flag.
constexpr size_t kValuesPerRecord = 6;

}  // namespace

CZELCommandDefLoader::CZELCommandDefLoader(platform::Platform& platform) : platform_(platform) {}

CZELCommandDefLoader::~CZELCommandDefLoader() = default;

void CZELCommandDefLoader::ReadCommandSection(uint32_t id, ZELValueArray& values) {
  const ZELString& file = DataFilePath(platform_, kCommandFileEntry, Wide<kCommandFileBuiltin>(),
                                       &file_rooms_, nullptr);
  const ZELString& section =
      section_.Of(Wide<vocabulary::kCommandSection>(), static_cast<int32_t>(id));
  platform::ProfileReader& profile = platform_.profile();
  auto read = [&](const ZELString& key) { return profile.ReadProfileInt(section, key, 0, file); };

  const uint32_t count = read(Wide<vocabulary::kCountKey>());
  // Count is signed: a negative one gives no records. The cap keeps a
  // corrupt Count from reading billions of keys.
  const int32_t records = std::min(static_cast<int32_t>(count), kMaxCommandRecords);
  // Room for the whole section at once when the list starts here; appending
  // to a longer list keeps the vector's own growth.
  if (values.empty() && records > 0)
    values.reserve(1 + kValuesPerRecord * static_cast<size_t>(records));
  values.push_back(count);
  for (int32_t k = 0; k < records; ++k) {
    for (const ZELString& key : KeysOfRecord(k)) values.push_back(read(key));
  }
}

const CZELCommandDefLoader::RecordKeys& CZELCommandDefLoader::KeysOfRecord(int32_t k) {
  static_assert(std::tuple_size<RecordKeys>::value == kValuesPerRecord);
  using namespace vocabulary;
  while (record_keys_.size() <= static_cast<size_t>(k)) {
    const int32_t next = static_cast<int32_t>(record_keys_.size());
    record_keys_.push_back(
        RecordKeys{key_.Of(Wide<kIdKey>(), next), key_.Of(Wide<kParamKey>(), next, 0),
                   key_.Of(Wide<kParamKey>(), next, 1), key_.Of(Wide<kEventKey>(), next),
                   key_.Of(Wide<kStateKey>(), next), key_.Of(Wide<kFlagKey>(), next)});
  }
  return record_keys_[static_cast<size_t>(k)];
}

int32_t CZELCommandDefLoader::BuildCommands(IZELFunctionObject& function, int32_t scheme,
                                            CommandList& list) {
  definition_.clear();
  ReadCommandSection(function.GetFunctionID(), definition_);
  // A failed read is no error: records are made from whatever values came.
  parameters_.clear();
  function.GetParameters(scheme, parameters_);
  return Build(definition_, parameters_, list);
}

int32_t CZELCommandDefLoader::BuildCommandsCU(IZELFunctionObject& function, int32_t scheme,
                                              CommandList& list) {
  definition_.clear();
  ReadCommandSection(function.GetFunctionID(), definition_);
  parameters_.clear();
  function.GetParametersCU(scheme, parameters_);
  return Build(definition_, parameters_, list);
}

int32_t CZELCommandDefLoader::Build(const ZELValueArray& definition,
                                    const ZELValueArray& parameters, CommandList& list) {
  if (definition.empty()) return 1;
  const int32_t count = static_cast<int32_t>(definition[0]);
  // Never more records than the list holds values for.
  const size_t available = (definition.size() - 1) / kValuesPerRecord;
  // A position names a parameter value only when it lies inside the array,
  // compared unsigned, so a "negative" position gives 0 as well.
  auto parameter_at = [&](uint32_t position) {
    return position < parameters.size() ? parameters[position] : 0u;
  };
  for (int32_t k = 0; k < count && static_cast<size_t>(k) < available; ++k) {
    const uint32_t* record = &definition[1 + kValuesPerRecord * static_cast<size_t>(k)];
    auto command = std::make_unique<CZELCommandObject>();
    command->Size = kCommandRecordSize;
    command->Id = record[0];
    command->Param0 = parameter_at(record[1]);
    command->Param1 = parameter_at(record[2]);
    command->Event = record[3];
    command->State = record[4];
    command->Flag = record[5];
    list.push_back(std::move(command));
  }
  return 1;
}

}  // namespace dezodi
