#include "datafiles/friendly_name.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "platform/coding.h"

namespace dezodi {
namespace {

constexpr uint32_t kFriendlyNameBytes = 512;
constexpr uint32_t kFriendlyNameMaxChars = 255;

}  // namespace

bool ReadFriendlyName(platform::Power& power, const platform::Guid& guid, ZELString* name) {
  std::unique_ptr<platform::PowerLibrary> library = power.LoadPowerLibrary();
  if (!library) return false;
  uint8_t buffer[kFriendlyNameBytes] = {};
  uint32_t size = kFriendlyNameBytes;
  platform::WinError result = library->ReadFriendlyName(guid, buffer, &size);
  library.reset();  // released before anything else is read
  if (result != platform::WinError::kSuccess) return false;

  // UTF-16 in the platform's (little-endian) byte order; a misbehaving
  // library cannot make us read beyond the buffer.
  ZELString text = GetTerminatedUtf16Le(buffer, std::min(size, kFriendlyNameBytes));
  if (text.size() > kFriendlyNameMaxChars) text.resize(kFriendlyNameMaxChars);
  *name = text;
  return true;
}

}  // namespace dezodi
