/*
 * Carries out registry operations on handles held by key objects and turns the system's codes into
 * WinError. Inside an atomic scope the first registry fault is kept in fault_, and later
 * operations return it without reaching the registry until the outermost scope ends and reports
 * it. The scope only gathers errors: changes made before the fault are not undone here.
 */
#include "platform/win32/registry_win32.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/win32/scoped_handles.h"
#include "platform/win32/win32_error.h"
#include "platform/win32/windows_api.h"

namespace dezodi::platform {
namespace {

class Win32RegistryKey : public RegistryKey {
 public:
  explicit Win32RegistryKey(HKEY key) : key_(key) {}
  HKEY get() const { return key_.get(); }

 private:
  ScopedHkey key_;
};

HKEY RootKey(RegistryRoot root) {
  return root == RegistryRoot::kLocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

REGSAM Sam(KeyAccess access) {
  switch (access) {
    case KeyAccess::kRead:
      return KEY_READ;
    case KeyAccess::kWrite:
      return KEY_WRITE;
    case KeyAccess::kReadWrite:
      return KEY_READ | KEY_WRITE;
    case KeyAccess::kAllAccess:
      return KEY_ALL_ACCESS;
  }
  // Reached only by a value outside the enumeration, which then gets read access.
  return KEY_READ;
}

// Keys handed in are ours; anything else is an invalid handle, not a crash.
HKEY Handle(RegistryKey& key) {
  auto* own = dynamic_cast<Win32RegistryKey*>(&key);
  return own ? own->get() : nullptr;
}

WinError Opened(LONG rc, HKEY opened, std::unique_ptr<RegistryKey>* key) {
  // *key is replaced only on success, so after a failed open the caller still holds whatever was
  // there.
  if (rc == ERROR_SUCCESS) *key = std::make_unique<Win32RegistryKey>(opened);
  return FromWin32(rc);
}

// The registry's own failures to read or write its files: the data are not
// "absent" then, so the call cannot succeed.
bool IsRegistryFault(WinError error) {
  switch (static_cast<DWORD>(error)) {
    case ERROR_BADDB:
    case ERROR_BADKEY:
    case ERROR_CANTOPEN:
    case ERROR_CANTREAD:
    case ERROR_CANTWRITE:
    case ERROR_REGISTRY_CORRUPT:
    case ERROR_REGISTRY_IO_FAILED:
    case ERROR_NO_LOG_SPACE:
    case ERROR_DISK_FULL:
    case ERROR_NOT_ENOUGH_QUOTA:
    case ERROR_NO_SYSTEM_RESOURCES:
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return true;
    default:
      // Ordinary answers such as ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_MORE_DATA and
      // ERROR_NO_MORE_ITEMS land here, so probing for a missing key or enumerating to the end does
      // not fail the scope.
      return false;
  }
}

bool IsStringType(ValueType type) {
  return type == ValueType::kString || type == ValueType::kExpandString ||
         type == ValueType::kMultiString;
}

}  // namespace

WinError Win32Registry::OpenKey(RegistryRoot root, const ZELString& path, KeyAccess access,
                                std::unique_ptr<RegistryKey>* key) {
  if (!Succeeded(fault_)) return fault_;
  HKEY opened = nullptr;
  LONG rc = RegOpenKeyExW(RootKey(root), path.c_str(), 0, Sam(access), &opened);
  return Checked(Opened(rc, opened, key));
}

WinError Win32Registry::OpenSubKey(RegistryKey& parent, const ZELString& path, KeyAccess access,
                                   std::unique_ptr<RegistryKey>* key) {
  HKEY handle = Handle(parent);
  // A foreign or empty key is the caller's mistake, not a registry fault: it is answered before
  // fault_ is looked at and never recorded there.
  if (!handle) return WinError::kInvalidHandle;
  if (!Succeeded(fault_)) return fault_;
  HKEY opened = nullptr;
  LONG rc = RegOpenKeyExW(handle, path.c_str(), 0, Sam(access), &opened);
  return Checked(Opened(rc, opened, key));
}

WinError Win32Registry::CreateKey(RegistryRoot root, const ZELString& path, KeyAccess access,
                                  std::unique_ptr<RegistryKey>* key) {
  if (!Succeeded(fault_)) return fault_;
  HKEY opened = nullptr;
  // An existing key is opened, a missing one is created along with missing parents. The
  // disposition is not requested, so callers cannot tell the two cases apart.
  LONG rc = RegCreateKeyExW(RootKey(root), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            Sam(access), nullptr, &opened, nullptr);
  return Checked(Opened(rc, opened, key));
}

WinError Win32Registry::QueryValue(RegistryKey& key, const ZELString& name, ValueType* type,
                                   uint8_t* data, uint32_t* size) {
  HKEY handle = Handle(key);
  if (!handle) return WinError::kInvalidHandle;
  if (!Succeeded(fault_)) return fault_;
  DWORD native_type = 0;
  DWORD native_size = size ? *size : 0;
  LONG rc = RegQueryValueExW(handle, name.c_str(), nullptr, &native_type, data,
                             size ? &native_size : nullptr);
  // On ERROR_MORE_DATA the type and size are valid too: a 4-byte buffer for a 10-byte value gives
  // that error with *size 10, and the caller can retry. With null data and a size pointer, the
  // call succeeds and reports the size alone.
  if (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) {
    if (type) *type = static_cast<ValueType>(native_type);
    if (size) *size = native_size;
  }
  return Checked(FromWin32(rc));
}

WinError Win32Registry::SetValue(RegistryKey& key, const ZELString& name, ValueType type,
                                 const uint8_t* data, uint32_t size) {
  HKEY handle = Handle(key);
  if (!handle) return WinError::kInvalidHandle;
  if (!Succeeded(fault_)) return fault_;
  if (data && size > 0 && IsStringType(type)) {
    // For string types RegSetValueExW stores one character more than asked
    // when the data's last character is not zero and the one after it is
    // (a "forgotten" terminator). The data are passed from a copy with
    // non-zero bytes around them, so exactly the given bytes are stored.
    std::vector<BYTE> padded(size + 4, 0xFF);
    // For size 6 the copy has 10 bytes: the data at 2 to 7, 0xFF at 0, 1, 8 and 9. The character
    // after the data thus reads 0xFFFF, never zero. The offset of 2 also keeps the data aligned
    // for 16-bit characters.
    std::memcpy(padded.data() + 2, data, size);
    return Checked(FromWin32(RegSetValueExW(handle, name.c_str(), 0, static_cast<DWORD>(type),
                                            padded.data() + 2, size)));
  }
  return Checked(
      FromWin32(RegSetValueExW(handle, name.c_str(), 0, static_cast<DWORD>(type), data, size)));
}

WinError Win32Registry::DeleteValue(RegistryKey& key, const ZELString& name) {
  HKEY handle = Handle(key);
  if (!handle) return WinError::kInvalidHandle;
  if (!Succeeded(fault_)) return fault_;
  return Checked(FromWin32(RegDeleteValueW(handle, name.c_str())));
}

WinError Win32Registry::EnumKey(RegistryKey& key, uint32_t index, ZELCHAR* name,
                                uint32_t* name_chars) {
  HKEY handle = Handle(key);
  if (!handle) return WinError::kInvalidHandle;
  // The count is written back only on success, whatever the system does
  // with it on failure.
  if (!Succeeded(fault_)) return fault_;
  // Counts the terminator going in but not coming out: room for 256 and a five-letter name give 5.
  DWORD chars = *name_chars;
  LONG rc = RegEnumKeyExW(handle, index, name, &chars, nullptr, nullptr, nullptr, nullptr);
  if (rc == ERROR_SUCCESS) *name_chars = chars;
  return Checked(FromWin32(rc));
}

WinError Win32Registry::EnumValue(RegistryKey& key, uint32_t index, ZELString* name,
                                  ValueType* type, std::vector<uint8_t>* data) {
  HKEY handle = Handle(key);
  if (!handle) return WinError::kInvalidHandle;
  if (!Succeeded(fault_)) return fault_;
  DWORD name_room = 0;  // characters, without the terminator
  DWORD data_room = 0;
  // Yields the longest name and the largest data among the key's values, so the first attempt
  // normally fits whichever index is asked for.
  LONG rc = RegQueryInfoKeyW(handle, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             &name_room, &data_room, nullptr, nullptr);
  if (rc != ERROR_SUCCESS) return Checked(FromWin32(rc));
  // The key may change between the size query and the read: grow and try
  // again a few times.
  for (int attempt = 0; attempt < 4; ++attempt) {
    std::vector<wchar_t> name_buffer(name_room + 1);
    // At least one byte, since an empty vector may give a null pointer, which the system takes as
    // a request for the size only. data_bytes still states the real room.
    std::vector<BYTE> data_buffer(std::max<DWORD>(data_room, 1));
    DWORD name_chars = name_room + 1;
    DWORD data_bytes = data_room;
    DWORD native_type = 0;
    rc = RegEnumValueW(handle, index, name_buffer.data(), &name_chars, nullptr, &native_type,
                       data_buffer.data(), &data_bytes);
    if (rc == ERROR_MORE_DATA) {
      // The error does not say which buffer was short, so both grow: a name room of 10 becomes
      // 256, one of 300 becomes 600.
      name_room = std::max<DWORD>(name_room * 2, 256);
      data_room = std::max<DWORD>(data_bytes, data_room * 2);
      continue;
    }
    // An index past the last value ends here with ERROR_NO_MORE_ITEMS, the normal end of an
    // enumeration.
    if (rc != ERROR_SUCCESS) return Checked(FromWin32(rc));
    name->assign(name_buffer.data(), name_chars);
    *type = static_cast<ValueType>(native_type);
    data->assign(data_buffer.begin(), data_buffer.begin() + data_bytes);
    return WinError::kSuccess;
  }
  // All four attempts were too small; the caller's outputs are still untouched.
  return WinError::kMoreData;
}

WinError Win32Registry::DeleteKey(RegistryKey& parent, const ZELString& subkey) {
  HKEY handle = Handle(parent);
  if (!handle) return WinError::kInvalidHandle;
  if (!Succeeded(fault_)) return fault_;
  // RegDeleteKeyW refuses a key that has subkeys; DeleteTree handles those.
  return Checked(FromWin32(RegDeleteKeyW(handle, subkey.c_str())));
}

void Win32Registry::BeginAtomicScope() {
  // Only the outermost scope clears the fault, so a nested one cannot hide an earlier failure.
  if (depth_++ == 0) fault_ = WinError::kSuccess;
}

ScopeResult Win32Registry::EndAtomicScope() {
  ScopeResult result;
  // At depth 2 this drops to 1 and returns the default result, leaving fault_ for the outer scope
  // to report. An end without a begin changes nothing.
  if (depth_ == 0 || --depth_ > 0) return result;
  if (!Succeeded(fault_)) {
    result.end = ScopeEnd::kFailed;
    result.error = fault_;
    result.hive = "the registry";
  }
  // Without this reset, operations after the scope would keep returning the old fault.
  fault_ = WinError::kSuccess;
  return result;
}

void Win32Registry::FailAtomicScope(WinError error) {
  // The first error wins. A success code is replaced by kGenFailure, since storing it would leave
  // the scope looking unharmed.
  if (depth_ > 0 && Succeeded(fault_)) fault_ = Succeeded(error) ? WinError::kGenFailure : error;
}

WinError Win32Registry::Checked(WinError error) {
  // Faults outside a scope are returned but not remembered, so they block no later call.
  if (depth_ > 0 && Succeeded(fault_) && IsRegistryFault(error)) fault_ = error;
  return error;
}

WinError Win32Registry::DeleteTree(RegistryKey& parent, const ZELString& subkey) {
  HKEY handle = Handle(parent);
  if (!handle) return WinError::kInvalidHandle;
  // An empty name would empty `parent` itself.
  if (subkey.empty() || subkey[0] == 0) return WinError::kInvalidParameter;
  if (!Succeeded(fault_)) return fault_;
  return Checked(FromWin32(RegDeleteTreeW(handle, subkey.c_str())));
}

}  // namespace dezodi::platform
