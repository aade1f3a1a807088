#include <algorithm>
#include <filesystem>

#include "core/core.h"
#include "core/internal/library.h"
#include "core/internal/session.h"

namespace dezodi::cli {
namespace {

using namespace vocabulary;

// The directory the library finds its data files in, and the definition file.
ZELString DataDirectory(CoreSession& session, ZELString* definitions) {
  ZELString dir;
  *definitions = ResolveDataFilePath(session.platform(), kFunctionFileEntry,
                                     Widen(kFunctionFileBuiltin), &dir);
  return dir;
}

ZELString Joined(const ZELString& dir, const std::string& language) {
  return dir + Widen("\\") + FromUtf8(language) + Widen("\\") + Widen(kStringsFile);
}

}  // namespace

std::vector<std::string> InstalledLanguages(Context& ctx) {
  CoreSession& session = Reading(ctx);
  ZELString definitions;
  const ZELString dir = DataDirectory(session, &definitions);
  std::vector<std::string> languages;
  std::error_code ec;
  const std::filesystem::path root = std::filesystem::u8path(ShownFilePath(dir));
  for (const auto& entry : std::filesystem::directory_iterator(root, ec)) {
    if (entry.is_directory(ec) && std::filesystem::is_regular_file(entry.path() / kStringsFile, ec))
      languages.push_back(entry.path().filename().u8string());
  }
  std::sort(languages.begin(), languages.end(), [](const std::string& a, const std::string& b) {
    const bool a_first = a == kFallbackLanguage, b_first = b == kFallbackLanguage;
    return a_first != b_first ? a_first : a < b;
  });
  return languages;
}

void AddOtherLanguages(Context& ctx, const FunctionInfo& f, Choices* choices) {
  CoreSession& session = Reading(ctx);
  if (f.type != kSwitchPowerStatusType) return;
  ZELString definitions;
  const ZELString dir = DataDirectory(session, &definitions);
  platform::ProfileReader& profile = session.platform().profile();
  const ZELString section = FromUtf8(kFunctionSection + IdText(f.id));
  const ZELString none = Widen(kEndOfList);
  const std::vector<std::string> languages = InstalledLanguages(ctx);
  const ZELString current = LocateStringsFile(session.platform(), dir);
  for (size_t i = 0; i < choices->size() && i < 2; ++i) {
    const std::string side = i == 0 ? kAcSide : kDcSide;
    for (size_t k = 0; k < (*choices)[i].size(); ++k) {
      const ZELString key = ReadProfileText256(
          profile, section, FromUtf8(side + kLabelKey + std::to_string(k)), none, definitions);
      if (key == none) continue;
      Choice& choice = (*choices)[i][k];
      // Only where the position is the key's: the current label must be
      // the current strings file's text of it.
      if (ToUtf8(ReadProfileText256(profile, Widen(kLabelSection), key, none, current)) !=
          choice.label)
        continue;
      // en-US first, "" when it is not installed or lacks the key.
      if (languages.empty() || languages.front() != kFallbackLanguage)
        choice.other_labels.push_back("");
      for (const std::string& language : languages) {
        const ZELString text =
            ReadProfileText256(profile, Widen(kLabelSection), key, none, Joined(dir, language));
        choice.other_labels.push_back(text == none ? "" : ToUtf8(text));
      }
    }
  }
}

bool IsLabelOfValue(const FunctionInfo& f, const Choices& choices, size_t index, uint32_t value,
                    const std::string& label) {
  if (f.type == kSelectOnOffType && (value == 0 || value == 1))
    return SameNameIgnoringCase(label, value ? "on" : "off");
  if (index >= choices.size()) return false;
  for (const Choice& choice : choices[index]) {
    if (choice.value != value) continue;
    if (SameNameIgnoringCase(choice.label, label)) return true;
    for (const std::string& other : choice.other_labels) {
      if (!other.empty() && SameNameIgnoringCase(other, label)) return true;
    }
  }
  return false;
}

}  // namespace dezodi::cli
