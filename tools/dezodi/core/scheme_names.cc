#include "commands/commands.h"
#include "core/core.h"
#include "core/internal/library.h"
#include "core/internal/session.h"

namespace dezodi::cli {
namespace {

constexpr uint32_t kNameRoom = 512;

ZELString Folded(const std::string& utf8) {
  ZELString text = FromUtf8(utf8);
  for (ZELCHAR& c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) c = c + 0x20;
  }
  return text;
}

// "381b4222-f694-41f0-9685-ff5bb260df2e" from any case, with or without braces.
std::string GuidKey(std::string text) {
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
  if (text.size() != 36) return "";
  for (size_t i = 0; i < text.size(); ++i) {
    char& c = text[i];
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash != (c == '-')) return "";
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    if (!dash && !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return "";
  }
  return text;
}

std::string Candidates(const std::vector<const SchemeInfo*>& found) {
  std::vector<SchemeInfo> copies;
  for (const SchemeInfo* s : found) copies.push_back(*s);
  return SchemesText(copies);
}

}  // namespace

bool LooksLikeNumber(const std::string& text) {
  size_t i = text.size() > 1 && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (i >= text.size()) return false;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  return Folded(a) == Folded(b);
}

std::string EnglishSchemeName(CoreSession& session, const std::string& guid) {
  platform::Registry& registry = session.registry();
  std::unique_ptr<platform::RegistryKey> key;
  const std::string path = std::string(paths::kActiveSchemeKey) + "\\" + guid;
  if (registry.OpenKey(platform::RegistryRoot::kLocalMachine, FromUtf8(path),
                       platform::KeyAccess::kRead, &key) != platform::WinError::kSuccess)
    return "";
  ZELString value;
  if (!ReadStringValue(registry, *key, Widen("FriendlyName"), kNameRoom, &value)) return "";
  std::string name = ToUtf8(value);
  // "@%SystemRoot%\system32\powrprof.dll,-2,Balanced": the text after the
  // resource number.
  if (!name.empty() && name[0] == '@') {
    const size_t number = name.find(",-");
    const size_t text = number == std::string::npos ? number : name.find(',', number + 2);
    name = text == std::string::npos ? "" : name.substr(text + 1);
  }
  return name;
}

int32_t ResolveScheme(Context& ctx, const std::vector<SchemeInfo>& schemes, const std::string& text,
                      bool force) {
  CoreSession& session = Reading(ctx);
  if (LooksLikeNumber(text)) {
    const int32_t number = ParseScheme(text);
    for (const SchemeInfo& s : schemes) {
      if (s.number == number) return number;
    }
    if (force) return number;
    throw UsageError("scheme " + std::to_string(number) + " is not known; the schemes: " +
                     SchemesText(schemes) + " (dezodi schemes; --force uses the number anyway)");
  }
  std::vector<const SchemeInfo*> found;
  const std::string guid = GuidKey(text);
  for (const SchemeInfo& s : schemes) {
    bool named = false;
    if (!guid.empty()) {
      named = GuidKey(s.guid) == guid;
    } else {
      named = (!s.name.empty() && SameNameIgnoringCase(s.name, text));
      if (!named && !s.guid.empty()) {
        const std::string english = EnglishSchemeName(session, s.guid);
        named = !english.empty() && SameNameIgnoringCase(english, text);
      }
    }
    if (named) found.push_back(&s);
  }
  if (found.size() == 1) return found.front()->number;
  if (found.empty()) {
    throw UsageError("no scheme is named \"" + text + "\"; the schemes: " + SchemesText(schemes) +
                     " (by number, GUID or name: dezodi schemes)");
  }
  throw UsageError("\"" + text + "\" names more than one scheme: " + Candidates(found) +
                   "; give the number");
}

}  // namespace dezodi::cli
