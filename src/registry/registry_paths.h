// Key paths of the utility's and the operating system's registry data.
#ifndef DEZODI_REGISTRY_REGISTRY_PATHS_H_
#define DEZODI_REGISTRY_REGISTRY_PATHS_H_

namespace dezodi::paths {

// Local machine: the machine-wide scheme store.
inline constexpr char kSchemeBase[] = "Software\\Varek Corporation\\VarekPowerCfg\\PowerSchemes";
// Current user: the per-user policy store.
inline constexpr char kPolicyBase[] = "Software\\Varek Corporation\\VarekPowerCfg\\PowerPolicies";
// Local machine: probed for write access only.
inline constexpr char kMakerKey[] = "Software\\Varek Corporation";
// Local machine: the operating system's active scheme (fixed control set).
inline constexpr char kActiveSchemeKey[] = "SYSTEM\\ControlSet001\\Control\\Power\\User\\PowerSchemes";
inline constexpr char kActiveSchemeValue[] = "ActivePowerScheme";
inline constexpr char kSchemeGuidValue[] = "SchemeGUID";
inline constexpr char kCommandListValue[] = "cmd";
// Current user: the operating system's power policies.
inline constexpr char kPowerCfgKey[] = "Control Panel\\PowerCfg";
inline constexpr char kPowerPoliciesKey[] = "Control Panel\\PowerCfg\\PowerPolicies";
inline constexpr char kCurrentPolicyValue[] = "CurrentPowerPolicy";
inline constexpr char kPolicyNameValue[] = "Name";

}  // namespace dezodi::paths

#endif  // DEZODI_REGISTRY_REGISTRY_PATHS_H_
