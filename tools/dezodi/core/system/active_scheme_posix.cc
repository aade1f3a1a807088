#include "core/core.h"
#include "core/internal/library.h"
#include "core/internal/session.h"

namespace dezodi::cli {

bool MakeSchemeActive(Context& ctx, const SchemeInfo& scheme) {
  using platform::RegistryRoot;
  if (!ctx.CheckWritable(Store::kMachine)) return false;
  platform::Registry& registry = ToolPlatform(ctx).registry();
  std::unique_ptr<platform::RegistryKey> key;
  platform::WinError e =
      registry.CreateKey(RegistryRoot::kLocalMachine, Widen(paths::kActiveSchemeKey),
                         platform::KeyAccess::kWrite, &key);
  if (e == platform::WinError::kSuccess) {
    // A REG_SZ with its terminator, as the operating system stores it.
    ZELString text = FromUtf8(scheme.guid);
    text.push_back(0);
    std::vector<uint8_t> bytes;
    for (ZELCHAR c : text) {
      bytes.push_back(static_cast<uint8_t>(c & 0xff));
      bytes.push_back(static_cast<uint8_t>((c >> 8) & 0xff));
    }
    e = registry.SetValue(*key, Widen(paths::kActiveSchemeValue), platform::ValueType::kString,
                          bytes.data(), static_cast<uint32_t>(bytes.size()));
  }
  if (e != platform::WinError::kSuccess) {
    ctx.out().Fail("HKEY_LOCAL_MACHINE\\" + std::string(paths::kActiveSchemeKey) + "\\" +
                   paths::kActiveSchemeValue + " could not be written (" +
                   ctx.StoreName(Store::kMachine) + "): " + platform::DescribeWinError(e));
    return false;
  }
  return true;
}

}  // namespace dezodi::cli
