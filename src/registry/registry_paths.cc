#include "registry/registry_paths.h"

#include "platform/text.h"

namespace dezodi::paths {

ZELString JoinKey(const ZELString& parent, const ZELString& child) {
  return parent + ZELCHAR('\\') + child;
}

ZELString SchemeKey(const char* base, int32_t scheme) {
  return JoinKey(Widen(base), FormatInt(scheme));
}

ZELString FunctionKeyName(uint32_t id) {
  return Widen("func") + FormatInt(static_cast<int32_t>(id));
}

ZELString FunctionKey(const char* base, uint32_t id, int32_t scheme) {
  return JoinKey(SchemeKey(base, scheme), FunctionKeyName(id));
}

ZELString CommonFunctionKey(const char* base, uint32_t id) {
  return JoinKey(Widen(base), FunctionKeyName(id));
}

ZELString ParamValueName(int32_t index) { return Widen("param") + FormatInt(index); }

}  // namespace dezodi::paths
