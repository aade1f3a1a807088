// The words and numbers of the data files: section and key names, the
// markers and limits the readers apply, the function types and flag bits.
// Each is spelled here once. The tool's checker reads files as 8-bit text
// and takes the names as they are; the library's readers take them through
// Wide<...>(), in the profile reader's form.
#ifndef DEZODI_DATAFILES_DATA_FILE_VOCABULARY_H_
#define DEZODI_DATAFILES_DATA_FILE_VOCABULARY_H_

#include <cstddef>
#include <cstdint>

#include "dezodi/dezodi.h"
#include "platform/text.h"

namespace dezodi::vocabulary {

// Function definitions: "[Function<id>]" sections, found by a listing pass
// that reads the number after the first kHeaderPrefixChars characters of a
// line holding kHeaderMark.
inline constexpr char kHeaderMark[] = "[Function";
inline constexpr size_t kHeaderPrefixChars = 9;
inline constexpr char kFunctionSection[] = "Function";
inline constexpr char kEnableKey[] = "Enable";
inline constexpr char kTypeKey[] = "Type";
inline constexpr char kGroupKey[] = "Group";
inline constexpr char kFlagKey[] = "Flag";
// Choices: "<side>Count", "<side>Label<i>", "<side>Option<i>" per side.
inline constexpr char kAcSide[] = "AC";
inline constexpr char kDcSide[] = "DC";
inline constexpr char kCountKey[] = "Count";
inline constexpr char kLabelKey[] = "Label";
inline constexpr char kOptionKey[] = "Option";

// Command definitions: "[Command<id>]", "Count", then per record k "Id<k>",
// "Param<k>0", "Param<k>1", "Event<k>", "State<k>", "Flag<k>".
inline constexpr char kCommandSection[] = "Command";
inline constexpr char kIdKey[] = "Id";
inline constexpr char kParamKey[] = "Param";
inline constexpr char kEventKey[] = "Event";
inline constexpr char kStateKey[] = "State";

// Default values: "[Default<id>]" with "OSScheme<j>"/"OSParam<j><k>",
// "Scheme<i>"/"Param<i><j>" and the general "Param<j>".
inline constexpr char kDefaultSection[] = "Default";
inline constexpr char kOsSchemeKey[] = "OSScheme";
inline constexpr char kOsParamKey[] = "OSParam";
inline constexpr char kSchemeKey[] = "Scheme";

// Strings files: "<language>\ZELStrings.ini" with sections "Function"
// ("FunctionName<id>"), "Label" and "Scheme".
inline constexpr char kStringsFile[] = "ZELStrings.ini";
inline constexpr char kFallbackLanguage[] = "en-US";
inline constexpr char kFunctionNameKey[] = "FunctionName";
inline constexpr char kLabelSection[] = "Label";
inline constexpr char kSchemeSection[] = "Scheme";

// Ends a list of named schemes, and stands for a missing name or label.
inline constexpr char kEndOfList[] = "---";
// A missing position, option or "Enable".
inline constexpr int32_t kNone = 999;
// A missing "OSScheme<j>".
inline constexpr int32_t kNoScheme = 65535;
// The most choices per side and command records per function read.
inline constexpr int32_t kMaxEntries = 1024;
// OS scheme entries and named schemes looked at per function.
inline constexpr int32_t kSchemeEntries = 10;

inline constexpr uint32_t kSelectOnOffType = 1;
inline constexpr uint32_t kSwitchPowerStatusType = 2;
// Flag bit 0: the parameters are common to all schemes.
inline constexpr uint32_t kCommonParametersFlag = 1;

// A name as the profile reader takes it: its parts joined and widened once
// per process, so no read widens a constant. Wide<kAcSide, kCountKey>() is
// "ACCount".
template <const char*... kParts>
const ZELString& Wide() {
  static const ZELString name = (Widen(kParts) + ...);
  return name;
}

}  // namespace dezodi::vocabulary

#endif  // DEZODI_DATAFILES_DATA_FILE_VOCABULARY_H_
