#include "registry/zel_registry.h"

#include <cstring>
#include <vector>

#include "platform/coding.h"
#include "platform/text.h"
#include "registry/buffer_rooms.h"
#include "registry/registry_paths.h"

namespace dezodi {

using platform::KeyAccess;
using platform::RegistryRoot;
using platform::ValueType;
using platform::WinError;

namespace {

// Room for a scheme key name while deleting command lists; a longer name
// ends the scan.
constexpr uint32_t kSchemeNameRoom = 32;

// Writes the nine 32-bit fields back to back, so `out` needs 36 bytes. The order of this array is
// the stored format: State, for example, is the eighth field and lands in bytes 28 to 31.
// GetRecord must list the fields in the same order.
void PutRecord(const tag_ZELCOMMAND& record, uint8_t* out) {
  const uint32_t fields[] = {record.Size,      record.Id,    record.Param0,
                             record.Param1,    record.Flag,  record.Event,
                             record.Reserved0, record.State, record.Reserved1};
  for (uint32_t field : fields) {
    PutFixed32(field, out);
    out += 4;
  }
}

// Reverses PutRecord through an array of field pointers. It reads 36 bytes unconditionally and
// accepts any content; LoadCommands checks the length before the call and the Size field after it.
void GetRecord(const uint8_t* in, tag_ZELCOMMAND* record) {
  uint32_t* fields[] = {&record->Size,      &record->Id,    &record->Param0,
                        &record->Param1,    &record->Flag,  &record->Event,
                        &record->Reserved0, &record->State, &record->Reserved1};
  for (uint32_t* field : fields) {
    *field = GetFixed32(in);
    in += 4;
  }
}

// Tells scheme keys from other subkeys: "12" passes, while "", "-1" and "2a" do not.
bool IsAllDigits(const ZELString& name) {
  if (name.empty()) return false;
  for (ZELCHAR c : name) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

CZELRegistry::CZELRegistry(platform::Registry& registry) : registry_(registry) {}

CZELRegistry::~CZELRegistry() { Close(); }

WinError CZELRegistry::Open(RegistryRoot root, const ZELString& path, KeyAccess access) {
  // The held key goes first, so a failed open never leaves the object working on the key of an
  // earlier operation.
  Close();
  return registry_.OpenKey(root, path, access, &key_);
}

WinError CZELRegistry::Create(RegistryRoot root, const ZELString& path, KeyAccess access) {
  Close();
  return registry_.CreateKey(root, path, access, &key_);
}

void CZELRegistry::Close() { key_.reset(); }

int32_t CZELRegistry::SaveParameter(uint32_t id, int32_t scheme, const ZELValueArray& values) {
  // path_ is passed on by reference, so Save must leave it alone while it runs; value names are
  // built in value_name_ for that reason.
  paths::BuildFunctionKey(paths::kPolicyBase, id, scheme, &path_);
  return Save(path_, values);
}

int32_t CZELRegistry::SaveParameter(uint32_t id, const ZELValueArray& values) {
  paths::BuildCommonFunctionKey(paths::kPolicyBase, id, &path_);
  return Save(path_, values);
}

int32_t CZELRegistry::LoadParameter(uint32_t id, int32_t scheme, int32_t count,
                                    ZELValueArray& values) {
  // Another base and another root than SaveParameter uses, so this does not read back what that
  // call wrote.
  paths::BuildFunctionKey(paths::kSchemeBase, id, scheme, &path_);
  return Load(RegistryRoot::kLocalMachine, path_, count, values);
}

int32_t CZELRegistry::LoadParameter(uint32_t id, int32_t count, ZELValueArray& values) {
  paths::BuildCommonFunctionKey(paths::kSchemeBase, id, &path_);
  return Load(RegistryRoot::kLocalMachine, path_, count, values);
}

int32_t CZELRegistry::LoadParameterCU(uint32_t id, int32_t scheme, int32_t count,
                                      ZELValueArray& values) {
  // The same base and root as in SaveParameter, so this form does read back what was saved for the
  // user.
  paths::BuildFunctionKey(paths::kPolicyBase, id, scheme, &path_);
  return Load(RegistryRoot::kCurrentUser, path_, count, values);
}

int32_t CZELRegistry::LoadParameterCU(uint32_t id, int32_t count, ZELValueArray& values) {
  paths::BuildCommonFunctionKey(paths::kPolicyBase, id, &path_);
  return Load(RegistryRoot::kCurrentUser, path_, count, values);
}

// The array index becomes the value name: {10, 20} is stored as param0 = 10 and param1 = 20. An
// empty array still creates the key and returns 1.
int32_t CZELRegistry::Save(const ZELString& path, const ZELValueArray& values) {
  if (Create(RegistryRoot::kCurrentUser, path, KeyAccess::kAllAccess) != WinError::kSuccess) {
    return 0;
  }
  // Values beyond the array's end are left alone: a key may keep entries of
  // an earlier, longer write.
  for (size_t k = 0; k < values.size(); ++k) {
    uint8_t data[4];
    PutFixed32(values[k], data);
    paths::BuildParamValueName(static_cast<int32_t>(k), &value_name_);
    if (registry_.SetValue(*key_, value_name_, ValueType::kDword, data, sizeof(data)) !=
        WinError::kSuccess) {
      return 0;
    }
  }
  Close();
  return 1;
}

// The caller decides how many values to read; stored entries past `count` are ignored. With a
// count of zero or less the loop does not run, and an existing key gives 1 and an empty array.
int32_t CZELRegistry::Load(RegistryRoot root, const ZELString& path, int32_t count,
                           ZELValueArray& values) {
  if (Open(root, path, KeyAccess::kRead) != WinError::kSuccess) return 0;
  // Cleared only after the open has succeeded, because a missing key must leave the caller's array
  // as it was.
  values.clear();
  values.shrink_to_fit();
  for (int32_t k = 0; k < count; ++k) {
    uint8_t data[4];
    // Goes in as the room available and comes back as the stored length, so it has to be set again
    // for each value.
    uint32_t size = sizeof(data);
    ValueType type = ValueType::kNone;
    // A larger value fails with kMoreData; a shorter one is not a parameter
    // either.
    paths::BuildParamValueName(k, &value_name_);
    if (registry_.QueryValue(*key_, value_name_, &type, data, &size) != WinError::kSuccess ||
        type != ValueType::kDword || size != sizeof(data)) {
      return 0;
    }
    values.push_back(GetFixed32(data));
  }
  Close();
  return 1;
}

int32_t CZELRegistry::SaveCommands(int32_t scheme, const CommandList& list) {
  if (Create(RegistryRoot::kCurrentUser, paths::SchemeKey(paths::kPolicyBase, scheme),
             KeyAccess::kAllAccess) != WinError::kSuccess) {
    return 0;
  }
  size_t records = 0;
  for (const auto& command : list) records += command ? 1 : 0;
  if (records > UINT32_MAX / kCommandRecordSize) return 0;
  // Written in place: one buffer of the list's size, no record copied twice.
  std::vector<uint8_t> buffer(records * kCommandRecordSize);
  uint8_t* out = buffer.data();
  for (const auto& command : list) {
    if (!command) continue;
    PutRecord(*command, out);
    out += kCommandRecordSize;
  }
  // A list that did not reach the registry must not be reported as stored:
  // the caller would hand out commands nobody can read back.
  if (registry_.SetValue(*key_, Widen(paths::kCommandListValue), ValueType::kBinary,
                         buffer.empty() ? nullptr : buffer.data(),
                         static_cast<uint32_t>(buffer.size())) != WinError::kSuccess) {
    return 0;
  }
  Close();
  return 1;
}

// Appends without clearing, so a caller that wants just the stored records must pass an empty
// list.
int32_t CZELRegistry::LoadCommands(int32_t scheme, CommandList& list) {
  if (Open(RegistryRoot::kLocalMachine, paths::SchemeKey(paths::kSchemeBase, scheme),
           KeyAccess::kRead) != WinError::kSuccess) {
    return 0;
  }
  // On the stack: a heap block of this size per call would make the heap
  // consolidate its small free blocks every time.
  uint8_t buffer[kCommandListRoom];
  // Room on entry, stored length on return. 4096 bytes hold at most 113 records of 36 bytes
  // (4068); 114 would need 4104.
  uint32_t size = kCommandListRoom;
  // The type is not checked: whatever bytes the value holds are records.
  if (registry_.QueryValue(*key_, Widen(paths::kCommandListValue), nullptr, buffer, &size) !=
          WinError::kSuccess ||
      size > kCommandListRoom) {
    return 0;
  }
  // Since offset stays below size, the subtraction cannot wrap. A 40-byte value yields one object
  // at offset 0, then fails at offset 36 with 4 bytes left. A zero-byte value skips the loop and
  // counts as success.
  for (uint32_t offset = 0; offset < size; offset += kCommandRecordSize) {
    if (size - offset < kCommandRecordSize) return 0;
    auto command = std::make_unique<CZELCommandObject>();
    GetRecord(buffer + offset, command.get());
    if (command->Size != kCommandRecordSize) return 0;
    list.push_back(std::move(command));
  }
  Close();
  return 1;
}

// The result says that the scan ran, not that a list was deleted: schemes that cannot be opened
// are passed over and the answer is still 1.
int32_t CZELRegistry::DeleteRegistry() {
  if (!CheckWriteAccess()) return 0;
  const ZELString base = Widen(paths::kSchemeBase);
  if (Open(RegistryRoot::kLocalMachine, base, KeyAccess::kReadWrite) != WinError::kSuccess) {
    return 0;
  }
  const ZELString cmd = Widen(paths::kCommandListValue);
  // Only values are deleted, never subkeys, so the index does not shift under the enumeration.
  for (uint32_t index = 0;; ++index) {
    ZELString subkey;
    // The end of the list, a name too long for the room or any other error
    // ends the scan.
    if (platform::EnumKeyName(registry_, *key_, index, kSchemeNameRoom, &subkey) !=
        WinError::kSuccess)
      break;
    if (!IsAllDigits(subkey)) continue;
    // A key of its own rather than the slot: going through Open would close the base key that is
    // being enumerated.
    std::unique_ptr<platform::RegistryKey> scheme_key;
    if (registry_.OpenKey(RegistryRoot::kLocalMachine, paths::JoinKey(base, subkey),
                          KeyAccess::kReadWrite, &scheme_key) == WinError::kSuccess) {
      // A scheme without a stored list is fine; nothing else is deleted.
      registry_.DeleteValue(*scheme_key, cmd);
    }
  }
  Close();
  return 1;
}

void CZELRegistry::MarkSideEffect() { registry_.MarkSideEffect(); }

// Finds out by trying to open the key for writing. The key lives in a local, so the one held in
// key_ is not disturbed and the probe is closed on return.
int32_t CZELRegistry::CheckWriteAccess() {
  std::unique_ptr<platform::RegistryKey> maker;
  return registry_.OpenKey(RegistryRoot::kLocalMachine, Widen(paths::kMakerKey), KeyAccess::kWrite,
                           &maker) == WinError::kSuccess
             ? 1
             : 0;
}

}  // namespace dezodi
