// The labels of each choice in every language installed beside the data
// files, so that a label written under one locale is understood under any
// other: a scheme file exported in German imports under English, a script
// with English labels runs under a German locale.
#ifndef DEZODI_TOOLS_DEZODI_CORE_LABEL_LANGUAGES_H_
#define DEZODI_TOOLS_DEZODI_CORE_LABEL_LANGUAGES_H_

#include <string>
#include <vector>

#include "core/core_session.h"
#include "core/function_info.h"

namespace dezodi::cli {

// The user's interface language as the library takes it ("de-DE").
std::string CurrentLanguage(CoreSession& session);

// The language folders beside the data files that hold a strings file,
// en-US first, then by name.
std::vector<std::string> InstalledLanguages(CoreSession& session);

// Fills each choice's other_labels: its label in en-US, then in every
// other installed language, as that language's strings file gives it.
void AddOtherLanguages(CoreSession& session, const FunctionInfo& function, Choices* choices);

// Whether `label` is the label of the choice of `value` (parameter
// `index`) in any installed language, ignoring case; "on"/"off" of the
// on/off kind too.
bool IsLabelOfValue(const FunctionInfo& function, const Choices& choices, size_t index,
                    uint32_t value, const std::string& label);

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_CORE_LABEL_LANGUAGES_H_
