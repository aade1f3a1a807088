#include "command/command_def_loader.h"

#include <memory>

#include "datafiles/data_file_locator.h"
#include "datafiles/data_file_vocabulary.h"
#include "platform/text.h"

namespace dezodi {
namespace {

using namespace vocabulary;

// Values per record in the section list: Id, Param<k>0, Param<k>1, Event,
// State, Flag.
constexpr size_t kValuesPerRecord = 6;

}  // namespace

CZELCommandDefLoader::CZELCommandDefLoader(platform::Platform& platform) : platform_(platform) {}

CZELCommandDefLoader::~CZELCommandDefLoader() = default;

void CZELCommandDefLoader::ReadCommandSection(uint32_t id, ZELValueArray& values) {
  ZELString library_dir;
  const ZELString file =
      ResolveDataFilePath(platform_, kCommandFileEntry, Widen(kCommandFileBuiltin), &library_dir);
  const ZELString section = Widen(kCommandSection) + FormatInt(static_cast<int32_t>(id));
  platform::ProfileReader& profile = platform_.profile();
  auto read = [&](const ZELString& key) { return profile.ReadProfileInt(section, key, 0, file); };

  const uint32_t count = read(Widen(kCountKey));
  values.push_back(count);
  // Count is signed: a negative one gives no records. The cap keeps a
  // corrupt Count from reading billions of keys.
  const int32_t records = static_cast<int32_t>(count);
  for (int32_t k = 0; k < records && k < kMaxCommandRecords; ++k) {
    const ZELString n = FormatInt(k);
    values.push_back(read(Widen(kIdKey) + n));
    values.push_back(read(Widen(kParamKey) + n + Widen("0")));
    values.push_back(read(Widen(kParamKey) + n + Widen("1")));
    values.push_back(read(Widen(kEventKey) + n));
    values.push_back(read(Widen(kStateKey) + n));
    values.push_back(read(Widen(kFlagKey) + n));
  }
}

int32_t CZELCommandDefLoader::BuildCommands(IZELFunctionObject& function, int32_t scheme,
                                            CommandList& list) {
  ZELValueArray definition;
  ReadCommandSection(function.GetFunctionID(), definition);
  // A failed read is no error: records are made from whatever values came.
  ZELValueArray parameters;
  function.GetParameters(scheme, parameters);
  return Build(definition, parameters, list);
}

int32_t CZELCommandDefLoader::BuildCommandsCU(IZELFunctionObject& function, int32_t scheme,
                                              CommandList& list) {
  ZELValueArray definition;
  ReadCommandSection(function.GetFunctionID(), definition);
  ZELValueArray parameters;
  function.GetParametersCU(scheme, parameters);
  return Build(definition, parameters, list);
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
