/*
 * Turns an indirect string into display text by splitting it, then looking its number up in a
 * per-language table file. Resolve parses first and returns other text unchanged; Lookup then
 * finds the table through the language service and reads it through the profile reader. A failed
 * lookup falls back to the text carried in the string.
 */
#include "platform/posix/module_strings_posix.h"

#include <string_view>
#include <vector>

#include "platform/text.h"

namespace dezodi::platform {
namespace {

// Room for a table's text: more than any friendly name may have, so a
// longer text is still too long for its reader after the cut.
constexpr uint32_t kTextRoom = 1024;
// "-<digits>" is read as a 32-bit signed number that saturates, and its
// negation taken as unsigned: every number from 2^31 up is 2^31.
constexpr uint32_t kNumberCeiling = 0x80000000u;

uint32_t SaturatedNumber(std::basic_string_view<ZELCHAR> digits) {
  uint64_t number = 0;
  for (ZELCHAR d : digits) {
    number = number * 10 + static_cast<uint64_t>(d - '0');
    // Stopping here keeps the running value below 2^31 before each multiplication, so a digit run
    // of any length cannot overflow 64 bits.
    if (number >= kNumberCeiling) return kNumberCeiling;
  }
  return static_cast<uint32_t>(number);
}

ZELString ModuleFileName(const ZELString& module) {
  // A path ending in a separator gives an empty name, which Lookup rejects.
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
    // In "@a,-b,-12,Hi" the first ",-" has no digits after it and is skipped; the second gives
    // module "a,-b", number 12 and text "Hi".
    if (end == pos + 2 || (end < text.size() && text[end] != ',')) continue;
    parts->module = text.substr(1, pos - 1);
    parts->number =
        SaturatedNumber(std::basic_string_view<ZELCHAR>(text).substr(pos + 2, end - pos - 2));
    // A trailing comma, as in "@a,-5,", counts as an empty text, so Resolve can return an empty
    // string.
    parts->has_text = end < text.size();
    parts->text = parts->has_text ? text.substr(end + 1) : ZELString();
    return true;
  }
  return false;
}

ZELString ModuleStrings::Resolve(const ZELString& text) {
  IndirectString parts;
  if (!ParseIndirectString(text, &parts)) return text;
  ZELString localised;
  if (Lookup(parts.module, parts.number, &localised)) return localised;
  return parts.has_text ? parts.text : text;
}

bool ModuleStrings::Lookup(const ZELString& module, uint32_t number, ZELString* text) {
  const ZELString file_name = ModuleFileName(module);
  ZELString language, table;
  const uint32_t string_number = number & 0xFFFF;
  if (number == 0 || file_name.empty() || !language_.GetUserLanguageName(&language) ||
      !language_.FindLanguageFile(file_name + Widen(".ini"), language, &table)) {
    return false;
  }
  std::vector<ZELCHAR> buffer(kTextRoom, 0);
  // The empty default makes a missing key yield zero characters, which is reported below as
  // failure.
  const uint32_t chars =
      profile_.ReadProfileText(Widen("Strings"), FormatInt(static_cast<int32_t>(string_number)),
                               ZELString(), buffer.data(), kTextRoom, table);
  if (chars == 0) return false;
  *text = FromBuffer(buffer.data(), chars);
  return true;
}

}  // namespace dezodi::platform
