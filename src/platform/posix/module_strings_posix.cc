/*
 * Splits an indirect string into its module, number and fallback text, then looks the number up in
 * a table file for the user's language. Resolve drives both steps: text that does not parse comes
 * back unchanged, and a failed lookup at whatever stage gives the fallback text. No result is kept
 * between calls.
 */
#include "platform/posix/module_strings_posix.h"

#include <vector>

#include "platform/text.h"

namespace dezodi::platform {
namespace {

// Room for a table's text: more than any friendly name may have, so a
// longer text is still too long for its reader after the cut.
constexpr uint32_t kTextRoom = 1024;
constexpr uint32_t kLargestStringNumber = 0xFFFF;

ZELString ModuleFileName(const ZELString& module) {
  const size_t slash = module.find_last_of(Widen("\\/"));
  ZELString name = slash == ZELString::npos ? module : module.substr(slash + 1);
  for (ZELCHAR& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<ZELCHAR>(c - 'A' + 'a');
  return name;
}

}  // namespace

bool ParseIndirectString(const ZELString& text, IndirectString* parts) {
  if (text.empty() || text[0] != '@') return false;
  for (size_t pos = text.find(Widen(",-")); pos != ZELString::npos;
       pos = text.find(Widen(",-"), pos + 1)) {
    size_t end = pos + 2;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    // A ",-" without digits and a closing comma is part of the file name. In "@a,-b.dll,-12,Hi"
    // the one at 2 is passed over and the one at 9 matches, giving module "a,-b.dll", number 12
    // and text "Hi".
    if (end == pos + 2 || end >= text.size() || text[end] != ',') continue;
    parts->module = text.substr(1, pos - 1);
    parts->number = static_cast<uint32_t>(
        LeadingNumber(std::basic_string_view<ZELCHAR>(text).substr(pos + 2, end - pos - 2)));
    parts->text = text.substr(end + 1);
    return true;
  }
  return false;
}

ZELString ModuleStrings::Resolve(const ZELString& text) {
  IndirectString parts;
  if (!ParseIndirectString(text, &parts)) return text;
  ZELString localised;
  return Lookup(parts.module, parts.number, &localised) ? localised : parts.text;
}

bool ModuleStrings::Lookup(const ZELString& module, uint32_t number, ZELString* text) {
  const ZELString file_name = ModuleFileName(module);
  ZELString language, table;
  // The bound also keeps the cast to int32_t below from turning negative.
  if (number > kLargestStringNumber || file_name.empty() ||
      !language_.GetUserLanguageName(&language) ||
      !language_.FindLanguageFile(file_name + Widen(".ini"), language, &table)) {
    return false;
  }
  std::vector<ZELCHAR> buffer(kTextRoom, 0);
  // The default is empty, so a missing key yields 0 characters, just as an empty value does.
  const uint32_t chars =
      profile_.ReadProfileText(Widen("Strings"), FormatInt(static_cast<int32_t>(number)),
                               ZELString(), buffer.data(), kTextRoom, table);
  if (chars == 0) return false;
  *text = FromBuffer(buffer.data(), chars);
  return true;
}

}  // namespace dezodi::platform
