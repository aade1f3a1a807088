// Private-profile parsing and keyed reading over arbitrary bytes, checked
// against a plain model of the reading rules built from the decoded text.
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_targets.h"
#include "platform/common/profile_decoding.h"
#include "platform/common/profile_parser.h"
#include "platform/text.h"

namespace dezodi::fuzz {
namespace {

using platform::ProfileDocument;

bool IsSpace(ZELCHAR c) { return (c >= 0x09 && c <= 0x0D) || c == 0x1A || c == 0x20; }
ZELCHAR Fold(ZELCHAR c) { return (c >= 'a' && c <= 'z') ? static_cast<ZELCHAR>(c - 32) : c; }
bool IsQuote(ZELCHAR c) { return c == '"' || c == '\''; }

ZELString Trim(const ZELString& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsSpace(s[b])) ++b;
  while (e > b && IsSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

bool SameName(const ZELString& a, const ZELString& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

// The file as the rules describe it, line by line, written for clarity and
// not for speed. Used only for text without NUL characters (where the order
// of trimming and cutting would matter).
struct ModelKey {
  ZELString name;
  bool has_value = false;
  ZELString value;
};
struct ModelSection {
  ZELString name;
  std::vector<ModelKey> keys;
};

std::vector<ModelSection> BuildModel(const ZELString& text) {
  std::vector<ModelSection> sections(1);  // the nameless lines before any header
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = pos;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
    const ZELString line = Trim(text.substr(pos, end - pos));
    pos = end;
    while (pos < text.size() && (text[pos] == '\n' || text[pos] == '\r')) ++pos;
    if (line.empty()) continue;
    const size_t close = line.rfind(']');
    if (line[0] == '[' && close != ZELString::npos && close > 0) {
      sections.push_back(ModelSection{Trim(line.substr(1, close - 1)), {}});
      continue;
    }
    ModelKey key;
    const size_t eq = line.find('=');
    key.name = Trim(line.substr(0, eq));
    if (eq != ZELString::npos) {
      key.has_value = true;
      key.value = Trim(line.substr(eq + 1));
    }
    sections.back().keys.push_back(key);
  }
  return sections;
}

// First section of the name, first key of the name, and only when it has a
// value.
bool ModelFind(const std::vector<ModelSection>& model, const ZELString& section,
               const ZELString& key, ZELString* value) {
  const ZELString s = Trim(section), k = Trim(key);
  for (const ModelSection& sec : model) {
    if (!SameName(sec.name, s)) continue;
    for (const ModelKey& entry : sec.keys) {
      if (!SameName(entry.name, k)) continue;
      if (!entry.has_value) return false;
      *value = entry.value;
      return true;
    }
    return false;
  }
  return false;
}

ZELString StripQuotes(const ZELString& value) {
  if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// The integer syntax, written out again: blanks up to U+0020, one sign,
// lower-case 0x / 0o / 0b, digits of the base, wrapping modulo 2^32.
uint32_t ModelInteger(const ZELString& text) {
  size_t i = 0;
  while (i < text.size() && text[i] <= 0x20) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint64_t base = 10;
  if (i + 1 < text.size() && text[i] == '0') {
    if (text[i + 1] == 'x') base = 16;
    if (text[i + 1] == 'o') base = 8;
    if (text[i + 1] == 'b') base = 2;
    if (base != 10) i += 2;
  }
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const ZELCHAR c = text[i];
    uint64_t digit = 99;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit >= base) break;
    value = (value * base + digit) & 0xFFFFFFFFu;
  }
  return static_cast<uint32_t>(negative ? (0x100000000u - value) & 0xFFFFFFFFu : value);
}

// Reads into a heap buffer of exactly `chars` characters, so that a write
// past its end is seen by the address sanitizer.
ZELString ReadText(const ProfileDocument* doc, const ZELString& section, const ZELString& key,
                   const ZELString& default_text, uint32_t chars) {
  std::vector<ZELCHAR> buffer(chars, ZELCHAR(0x5A5A));
  const uint32_t n =
      platform::ReadProfileText(doc, section, key, default_text, buffer.data(), chars);
  FUZZ_CHECK(n < chars);
  FUZZ_CHECK(buffer[n] == 0);
  const ZELString text(buffer.data(), n);
  // Names and values end at their first NUL, and the defaults have none.
  FUZZ_CHECK(text.find(ZELCHAR(0)) == ZELString::npos);
  return text;
}

void CheckQuery(const ProfileDocument* doc, const std::vector<ModelSection>* model,
                const ZELString& section, const ZELString& key, size_t input_size) {
  // No room: nothing written, 0 returned.
  ZELCHAR canary = 0x1234;
  FUZZ_CHECK(platform::ReadProfileText(doc, section, key, Widen("---"), &canary, 0) == 0);
  FUZZ_CHECK(canary == 0x1234);

  // No value is longer than the file, so this read is never cut.
  const uint32_t full_chars = static_cast<uint32_t>(input_size) + 8;
  const ZELString full = ReadText(doc, section, key, Widen("---"), full_chars);
  for (uint32_t chars : {1u, 2u, 5u, 30u, 256u}) {
    const ZELString cut = ReadText(doc, section, key, Widen("---"), chars);
    FUZZ_CHECK(cut.size() <= full.size());
    FUZZ_CHECK(full.compare(0, cut.size(), cut) == 0);
  }

  ZELString found_view;
  const bool found = doc && doc->FindValue(section, key, &found_view);
  if (found) FUZZ_CHECK(found_view.find(ZELCHAR(0)) == ZELString::npos);
  FUZZ_CHECK(full == (found ? StripQuotes(ZELString(found_view)) : Widen("---")));
  if (model) {
    ZELString expected;
    const bool in_model = ModelFind(*model, section, key, &expected);
    FUZZ_CHECK(found == in_model);
    if (found) FUZZ_CHECK(ZELString(found_view) == expected);
  }

  // The integer reading takes the default exactly when the text is empty,
  // and otherwise parses the first 29 characters.
  const uint32_t a = platform::ReadProfileInt(doc, section, key, 7);
  const uint32_t b = platform::ReadProfileInt(doc, section, key, -8);
  const ZELString text29 = ReadText(doc, section, key, ZELString(), 30);
  if (text29.empty()) {
    FUZZ_CHECK(a == 7u && b == static_cast<uint32_t>(-8));
  } else {
    FUZZ_CHECK(a == b);
    FUZZ_CHECK(a == ModelInteger(text29));
    FUZZ_CHECK(a == platform::ParseProfileInteger(text29));
  }
}

}  // namespace

int ProfileParserTarget(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const ProfileDocument doc = ProfileDocument::Parse(bytes);
  const ZELString text = platform::DecodeProfileText(bytes);
  const bool modelled = text.find(ZELCHAR(0)) == ZELString::npos;
  const std::vector<ModelSection> model = BuildModel(text);

  // Names the file holds (a few per section, also padded and in other
  // case), and names it does not.
  std::vector<std::pair<ZELString, ZELString>> queries;
  for (size_t s = 0; s < model.size() && s < 8; ++s) {
    for (size_t k = 0; k < model[s].keys.size() && k < 4; ++k) {
      const ZELString& name = model[s].name;
      const ZELString& key = model[s].keys[k].name;
      queries.emplace_back(name, key);
      ZELString upper = name;
      for (ZELCHAR& c : upper) c = Fold(c);
      queries.emplace_back(Widen(" \t") + upper, key + Widen(" "));
    }
    queries.emplace_back(model[s].name, Widen("NoSuchKey"));
  }
  queries.emplace_back(Widen("Function1"), Widen("Enable"));
  queries.emplace_back(Widen("Label"), Widen("---"));
  queries.emplace_back(ZELString(), ZELString());

  for (const auto& [section, key] : queries) {
    CheckQuery(&doc, modelled ? &model : nullptr, section, key, size);
  }
  // A file that does not exist answers every read with the default.
  CheckQuery(nullptr, nullptr, Widen("Function1"), Widen("Enable"), 0);
  return 0;
}

}  // namespace dezodi::fuzz
