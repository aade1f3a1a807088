// Every export over a generated data.ini and strings file, on the
// in-memory platform, with the exports compiled into the process.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dezodi/dezodi.h"
#include "frame/library_state_test_helper.h"
#include "fuzz_check.h"
#include "fuzz_platform.h"
#include "fuzz_targets.h"
#include "platform/text.h"
#include "registry/registry_paths.h"
#include "support/fake_platform.h"

namespace dezodi::fuzz {
namespace {

using platform::RegistryRoot;

constexpr char kDataFile[] = "C:\\Tools\\data\\data.ini";
constexpr char kStringsFile[] = "C:\\Tools\\en-US\\ZELStrings.ini";
constexpr char kBalanced[] = "381b4222-f694-41f0-9685-ff5bb260df2e";
constexpr char kSaver[] = "a1841308-3541-4fab-bc81-f71556f20b4a";
// Only 2 has a key in the registry that MakePlatform builds; the other three are schemes without
// stored data, at the edges of the signed range.
constexpr int32_t kSchemes[] = {2, -1, INT32_MIN, INT32_MAX};
// Outputs are filled with this before a call, so a call that fails but still writes is caught.
constexpr uint32_t kUnchanged = 0xA5A5A5A5;

// Scheme 2 is the active one because its GUID equals the text stored as the active scheme;
// ExportsTarget relies on that when it expects 2. The caller takes ownership of the platform.
std::unique_ptr<FuzzPlatform> MakePlatform(const std::string& data, const std::string& strings) {
  auto platform = std::make_unique<FuzzPlatform>();
  platform->PutFile(kDataFile, data);
  platform->PutFile(kStringsFile, strings);
  auto& reg = platform->fake_registry();
  const std::string base = paths::kSchemeBase;
  reg.PutString(RegistryRoot::kLocalMachine, base + "\\2", paths::kSchemeGuidValue, kBalanced);
  reg.PutString(RegistryRoot::kLocalMachine, base + "\\5", paths::kSchemeGuidValue, kSaver);
  reg.PutString(RegistryRoot::kLocalMachine, paths::kActiveSchemeKey, paths::kActiveSchemeValue,
                kBalanced);
  reg.PutKey(RegistryRoot::kLocalMachine, paths::kMakerKey);
  platform->fake_power().names[kBalanced] = "Balanced";
  platform->fake_power().names[kSaver] = "Power saver";
  return platform;
}

// Probes one name at four capacities: 0, 256, its exact length and one more. For a name of 3
// characters, capacity 3 must fail and write nothing, while 4 must succeed.
void CheckName(uint32_t id, bool known) {
  std::vector<ZELCHAR> buffer(256, ZELCHAR('#'));
  ZELCHAR none = '#';
  FUZZ_CHECK(ZEL_func_GetFunctionName(id, &none, 0) == 0 && none == '#');
  const int32_t result = ZEL_func_GetFunctionName(id, buffer.data(), 256);
  // Names are read into 256 characters, so they always fit 256.
  FUZZ_CHECK(result == (known ? 1 : 0));
  if (!known) {
    FUZZ_CHECK(buffer[0] == '#');
    return;
  }
  // Without a terminator the search ends at 256, and the next check fails.
  const size_t length = std::find(buffer.begin(), buffer.end(), ZELCHAR(0)) - buffer.begin();
  FUZZ_CHECK(length < 256);
  // Exactly the length: no room for the terminator.
  std::vector<ZELCHAR> tight(std::max<size_t>(length, 1), ZELCHAR('#'));
  // An empty name would make this a call with capacity 0, which is already covered above.
  if (length > 0) {
    FUZZ_CHECK(ZEL_func_GetFunctionName(id, tight.data(), static_cast<uint32_t>(length)) == 0);
    FUZZ_CHECK(tight[0] == '#');
  }
  std::vector<ZELCHAR> exact(length + 1, ZELCHAR('#'));
  FUZZ_CHECK(ZEL_func_GetFunctionName(id, exact.data(), static_cast<uint32_t>(length + 1)) == 1);
  // The comparison takes in the terminator, as exact holds length + 1 characters.
  FUZZ_CHECK(std::equal(exact.begin(), exact.end(), buffer.begin()));
}

// Descriptors, labels and options of one identifier; the parameter count.
int32_t CheckDescription(uint32_t id) {
  uint32_t type = kUnchanged, group = kUnchanged, flag = kUnchanged;
  const int32_t has_type = ZEL_func_GetFunctionType(id, &type);
  const bool known = has_type == 1;
  FUZZ_CHECK(ZEL_func_GetFunctionGroup(id, &group) == has_type);
  FUZZ_CHECK(ZEL_func_GetFunctionFlag(id, &flag) == has_type);
  if (!known) FUZZ_CHECK(type == kUnchanged && group == kUnchanged && flag == kUnchanged);
  // Only the two kinds are ever made.
  if (known) FUZZ_CHECK(type == 1 || type == 2);
  const int32_t count = ZEL_func_GetParameterCount(id);
  // The type doubles as the parameter count, 1 or 2. An unknown identifier gives -1, so callers
  // can tell a known one by a count above 0.
  FUZZ_CHECK(known ? count == static_cast<int32_t>(type) : count == -1);
  CheckName(id, known);

  for (int32_t index : {0, 1, -1, 2, INT32_MIN}) {
    // Both arrays start with one element, so a failed call that clears or extends them is noticed.
    ZELStringArray labels = {Widen("keep")};
    ZELValueArray options = {kUnchanged};
    const int32_t got_labels = ZEL_func_GetLabels(id, index, labels);
    const int32_t got_options = ZEL_func_GetOptions(id, index, options);
    // A function of type 1 has no options, so even index 0 must be refused.
    if (!known || type == 1) {
      FUZZ_CHECK(got_labels == 0 && got_options == 0);
      FUZZ_CHECK(labels.size() == 1 && options.size() == 1 && options[0] == kUnchanged);
      FUZZ_CHECK(ZEL_func_Param2Index(id, index, 0) == -1);
      continue;
    }
    if (index != 0 && index != 1) continue;  // no promise beyond "no crash"
    FUZZ_CHECK(got_labels == 1 && got_options == 1);
    FUZZ_CHECK(labels.size() == options.size());
    for (size_t k = 0; k < options.size() && k < 8; ++k) {
      const int32_t position = ZEL_func_Param2Index(id, index, options[k]);
      // Options may repeat: with {5, 9, 5}, looking up the last 5 may give position 0. The sign is
      // tested first because position indexes the array on the next line.
      FUZZ_CHECK(position >= 0 && static_cast<size_t>(position) <= k);
      FUZZ_CHECK(options[position] == options[k]);
    }
    // A value no option holds.
    uint32_t absent = 0;
    while (std::find(options.begin(), options.end(), absent) != options.end()) ++absent;
    // absent is the smallest value not among the options, for example 2 for {0, 1, 3}.
    FUZZ_CHECK(ZEL_func_Param2Index(id, index, absent) == -1);
  }
  return count;
}

void CheckParameters(uint32_t id, bool known) {
  for (int32_t scheme : kSchemes) {
    ZELValueArray values = {kUnchanged};
    const int32_t got = ZEL_func_GetParameters(id, scheme, values);
    // Both getters share one array, so for an unknown identifier a single look at it afterwards
    // covers both.
    const int32_t got_defaults = ZEL_func_GetDefaultParameters(id, scheme, values);
    if (!known) {
      FUZZ_CHECK(got == 0 && got_defaults == 0);
      FUZZ_CHECK(values.size() == 1 && values[0] == kUnchanged);
    }
    // The in-memory registry takes every write.
    const ZELValueArray written = {static_cast<uint32_t>(scheme), 7, 8};
    // Three values are more than a function of either type has parameters, and the surplus must
    // not make the call fail.
    FUZZ_CHECK(ZEL_func_SetParameters(id, scheme, written) == (known ? 1 : 0));
  }
}

// The count is taken after both create calls, so it describes the list that GetCommand then
// copies.
void CheckCommands(int32_t scheme) {
  FUZZ_CHECK(ZEL_func_CreateCommands(scheme) == 1);
  FUZZ_CHECK(ZEL_func_CreateCommandsCU(scheme) == 1);
  const int32_t count = ZEL_cmd_GetCommandCount(scheme);
  FUZZ_CHECK(count >= 0);
  // Exactly `count` records on the heap: a longer write is an overflow.
  std::vector<tag_ZELCOMMAND> records(static_cast<size_t>(count) + (count == 0 ? 1 : 0));
  // An empty list still gets one record, because data() of an empty vector may be null and a null
  // pointer must be answered with 0.
  for (auto& record : records) record.Size = kUnchanged;
  FUZZ_CHECK(ZEL_cmd_GetCommand(scheme, records.data()) == 1);
  // Success must leave Size as the caller set it, also in the spare record of an empty list.
  for (const auto& record : records) FUZZ_CHECK(record.Size == kUnchanged);
  FUZZ_CHECK(ZEL_cmd_GetCommand(scheme, nullptr) == 0);

  const int32_t updated = ZEL_cmd_UpdateHKLM(scheme);
  // The comparison below stops at 113 records because the stored walk gives nothing for a value
  // over 4096 bytes: 113 * 36 = 4068 fits, 114 * 36 = 4104 does not.
  FUZZ_CHECK(updated == 0 || updated == 1);
  // Copied to the machine-wide store, the list is read back as it was.
  if (updated == 1 && count <= 113) FUZZ_CHECK(ZEL_cmd_GetCommandCount(scheme) == count);
}

}  // namespace

// Splits the input at the first separator, loads both parts into a new platform and calls the
// exports on it. The platform is replaced before InitDEZODI, so that nothing from an earlier input
// in the same process shapes the result.
int ExportsTarget(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find(kExportsSeparator);
  const std::string data_ini = input.substr(0, split);
  // Without a separator the whole input is the data file. The sizeof counts the closing NUL, hence
  // the - 1.
  const std::string strings = split == std::string::npos
                                  ? std::string()
                                  : input.substr(split + sizeof(kExportsSeparator) - 1);

  LibraryStateTestHelper::Reload(MakePlatform(data_ini, strings));
  InitDEZODI();
  FUZZ_CHECK(ZEL_cmd_GetActiveScheme() == 2);

  const int32_t count = ZEL_func_GetFunctionCount();
  ZELValueArray ids = {kUnchanged};
  FUZZ_CHECK(ZEL_func_GetFunctionIDs(ids) == 1);
  std::set<uint32_t> distinct(ids.begin(), ids.end());
  FUZZ_CHECK(count >= 0 && static_cast<size_t>(count) <= distinct.size());

  // The listed identifiers, a few that the file may not hold, the extremes.
  std::set<uint32_t> probe;
  for (uint32_t id : distinct) {
    // Bounds the work per input: the six smallest identifiers plus at most three extremes.
    if (probe.size() == 6) break;
    probe.insert(id);
  }
  probe.insert({0u, 0x80000000u, 0xFFFFFFFFu});
  int32_t known = 0;
  for (uint32_t id : probe) {
    const bool listed = distinct.count(id) != 0;
    const int32_t parameters = CheckDescription(id);
    if (parameters > 0) {
      // A known function must be listed, but a listed identifier need not be known.
      FUZZ_CHECK(listed);
      ++known;
    }
    CheckParameters(id, parameters > 0);
  }
  // Only the probed identifiers were counted, so this is an upper bound and not an equality.
  FUZZ_CHECK(known <= count);

  for (int32_t scheme : {2, INT32_MIN}) CheckCommands(scheme);
  FUZZ_CHECK(ZEL_cmd_DeleteRegistry() == 1);
  // Repair runs after the delete, so it starts from the state the delete left.
  for (int32_t flag : {0, 1}) FUZZ_CHECK(ZEL_cmd_RepairRegistry(flag) >= -1);
  // The failures provoked above, such as unknown identifiers and short buffers, must not leave an
  // error behind.
  FUZZ_CHECK(ZEL_err_GetLastError() == 0);
  return 0;
}

}  // namespace dezodi::fuzz
