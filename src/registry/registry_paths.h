// Key paths of the utility's and the operating system's registry data, and
// the builders of the keys and value names below them. Every reader and
// writer of these stores (the library, the tool, tests, benchmarks) spells
// them from here.
#ifndef DEZODI_REGISTRY_REGISTRY_PATHS_H_
#define DEZODI_REGISTRY_REGISTRY_PATHS_H_

#include <cstdint>

#include "dezodi/dezodi.h"

namespace dezodi::paths {

// Local machine: the machine-wide scheme store.
inline constexpr char kSchemeBase[] = "Software\\Varek Corporation\\VarekPowerCfg\\PowerSchemes";
// Current user: the per-user policy store.
inline constexpr char kPolicyBase[] = "Software\\Varek Corporation\\VarekPowerCfg\\PowerPolicies";
// Local machine: probed for write access only.
inline constexpr char kMakerKey[] = "Software\\Varek Corporation";
// Local machine: the operating system's active scheme (fixed control set).
inline constexpr char kActiveSchemeKey[] =
    "SYSTEM\\ControlSet001\\Control\\Power\\User\\PowerSchemes";
inline constexpr char kActiveSchemeValue[] = "ActivePowerScheme";
inline constexpr char kSchemeGuidValue[] = "SchemeGUID";
inline constexpr char kCommandListValue[] = "cmd";
// Current user: the operating system's power policies.
inline constexpr char kPowerCfgKey[] = "Control Panel\\PowerCfg";
inline constexpr char kPowerPoliciesKey[] = "Control Panel\\PowerCfg\\PowerPolicies";
inline constexpr char kCurrentPolicyValue[] = "CurrentPowerPolicy";
inline constexpr char kPolicyNameValue[] = "Name";

// `parent` and `child` joined by one '\'.
ZELString JoinKey(const ZELString& parent, const ZELString& child);

// "<base>\<scheme>": a scheme's key in the scheme or policy store.
ZELString SchemeKey(const char* base, int32_t scheme);

// "func<id>", the identifier's 32 bits read as a signed number.
ZELString FunctionKeyName(uint32_t id);

// "<base>\<scheme>\func<id>": a function's values in one scheme.
ZELString FunctionKey(const char* base, uint32_t id, int32_t scheme);

// "<base>\func<id>": a function's values common to all schemes.
ZELString CommonFunctionKey(const char* base, uint32_t id);

// "param<index>": one parameter's value.
ZELString ParamValueName(int32_t index);

// The same three into *out, whose room is kept from call to call: a loop
// over many functions builds its names without allocating.
void BuildFunctionKey(const char* base, uint32_t id, int32_t scheme, ZELString* out);
void BuildCommonFunctionKey(const char* base, uint32_t id, ZELString* out);
void BuildParamValueName(int32_t index, ZELString* out);

}  // namespace dezodi::paths

#endif  // DEZODI_REGISTRY_REGISTRY_PATHS_H_
