/*
 * Reads a power scheme's friendly name from the registry and hands it out as UTF-16 bytes.
 * ReadName opens the scheme's key, reads the value and resolves it through the string tables;
 * ReadFriendlyName then measures the result against the caller's buffer. The registry is read at
 * each call, so a size asked for earlier may no longer fit.
 */
#include "platform/posix/power_posix.h"

#include <cstdio>
#include <vector>

#include "platform/coding.h"
#include "platform/text.h"

namespace dezodi::platform {
namespace {

constexpr char kSchemesKey[] = "SYSTEM\\ControlSet001\\Control\\Power\\User\\PowerSchemes\\";

ZELString GuidText(const Guid& g) {
  // The text takes 32 hex digits, 4 hyphens and the terminator, 37 of the 40 characters.
  char text[40];
  std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                static_cast<unsigned>(g.data1), g.data2, g.data3, g.data4[0], g.data4[1],
                g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
  return Widen(text);
}

class PosixPowerLibrary : public PowerLibrary {
 public:
  PosixPowerLibrary(Registry& registry, ModuleStrings& strings)
      : registry_(registry), strings_(strings) {}

  WinError ReadFriendlyName(const Guid& scheme, uint8_t* buffer, uint32_t* buffer_bytes) override {
    if (!buffer_bytes) return WinError::kInvalidParameter;
    ZELString name;
    WinError e = ReadName(scheme, &name);
    if (!Succeeded(e)) return e;
    // Counted in bytes with the terminator: "Eco" needs (3 + 1) * 2 = 8.
    uint64_t needed = (static_cast<uint64_t>(name.size()) + 1) * 2;
    if (!buffer) {
      *buffer_bytes = static_cast<uint32_t>(needed);
      return WinError::kSuccess;
    }
    if (*buffer_bytes < needed) {
      *buffer_bytes = static_cast<uint32_t>(needed);
      return WinError::kMoreData;
    }
    PutUtf16(name + ZELCHAR(0), ByteOrder::kLittleEndian, buffer);
    *buffer_bytes = static_cast<uint32_t>(needed);
    return WinError::kSuccess;
  }

 private:
  WinError ReadName(const Guid& scheme, ZELString* name) {
    std::unique_ptr<RegistryKey> key;
    WinError e = registry_.OpenKey(RegistryRoot::kLocalMachine,
                                   Widen(kSchemesKey) + GuidText(scheme), KeyAccess::kRead, &key);
    if (!Succeeded(e)) return e;
    const ZELString value_name = Widen("FriendlyName");
    ValueType type = ValueType::kNone;
    std::vector<uint8_t> data(512);
    uint32_t size = static_cast<uint32_t>(data.size());
    e = registry_.QueryValue(*key, value_name, &type, data.data(), &size);
    // Another process may make the value longer between two reads.
    for (int attempt = 0; e == WinError::kMoreData && attempt < 3; ++attempt) {
      // Grows to the size the last read left in `size`; with the first read there are at most
      // four.
      data.resize(size);
      e = registry_.QueryValue(*key, value_name, &type, data.data(), &size);
    }
    if (!Succeeded(e)) return e;
    if (type != ValueType::kString && type != ValueType::kExpandString)
      return WinError::kFileNotFound;
    // Drops the unused tail of the buffer, so that only bytes of the value are read as text.
    data.resize(size);
    *name = strings_.Resolve(GetTerminatedUtf16Le(data.data(), data.size()));
    return WinError::kSuccess;
  }

  Registry& registry_;
  ModuleStrings& strings_;
};

}  // namespace

std::unique_ptr<PowerLibrary> PosixPower::LoadPowerLibrary() {
  // The library object borrows the registry and the string tables by reference, so it must not be
  // used after this PosixPower is gone.
  return std::make_unique<PosixPowerLibrary>(registry_, strings_);
}

}  // namespace dezodi::platform
