#include "platform/common/profile_parser.h"

#include "platform/text.h"

namespace dezodi::platform {
namespace {

bool IsSpace(ZELCHAR c) { return (c >= 0x09 && c <= 0x0D) || c == 0x1A || c == 0x20; }

ZELString Trim(const ZELString& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsSpace(s[b])) ++b;
  while (e > b && IsSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

ZELCHAR FoldAscii(ZELCHAR c) { return (c >= 'a' && c <= 'z') ? static_cast<ZELCHAR>(c - 32) : c; }

bool EqualNoCase(const ZELString& a, const ZELString& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

ZELString Decode(std::string_view bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    ZELString out;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      out.push_back(static_cast<ZELCHAR>(static_cast<unsigned char>(bytes[i]) |
                                         (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return out;
  }
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return FromUtf8(bytes.substr(3));
  return FromUtf8(bytes);
}

ZELString CutAtNul(const ZELString& s) {
  size_t n = s.find(ZELCHAR(0));
  return n == ZELString::npos ? s : s.substr(0, n);
}

}  // namespace

ProfileDocument ProfileDocument::Parse(std::string_view bytes) {
  ProfileDocument doc;
  doc.sections_.push_back(ProfileSection{});  // keys before the first header
  ZELString text = Decode(bytes);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = pos;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
    ZELString line = Trim(text.substr(pos, end - pos));
    pos = end;
    while (pos < text.size() && (text[pos] == '\n' || text[pos] == '\r')) ++pos;
    if (line.empty()) continue;
    size_t close = line.rfind(']');
    if (line[0] == '[' && close != ZELString::npos) {
      doc.sections_.push_back(ProfileSection{CutAtNul(Trim(line.substr(1, close - 1))), {}});
      continue;
    }
    ProfileEntry entry;
    size_t eq = line.find('=');
    if (eq == ZELString::npos) {
      entry.key = CutAtNul(line);
    } else {
      entry.key = CutAtNul(Trim(line.substr(0, eq)));
      entry.value = CutAtNul(Trim(line.substr(eq + 1)));
      entry.has_value = true;
    }
    doc.sections_.back().entries.push_back(std::move(entry));
  }
  return doc;
}

const ProfileEntry* ProfileDocument::Find(const ZELString& section, const ZELString& key) const {
  ZELString s = Trim(section), k = Trim(key);
  for (const ProfileSection& sec : sections_) {
    if (!EqualNoCase(sec.name, s)) continue;
    for (const ProfileEntry& e : sec.entries)
      if (EqualNoCase(e.key, k)) return &e;
    return nullptr;  // only the first matching section is searched
  }
  return nullptr;
}

uint32_t ReadProfileText(const ProfileDocument* document, const ZELString& section,
                         const ZELString& key, const ZELString& default_text,
                         ZELCHAR* buffer, uint32_t buffer_chars) {
  if (buffer_chars == 0) return 0;
  const ProfileEntry* e = document ? document->Find(section, key) : nullptr;
  ZELString value;
  if (e && e->has_value) {
    value = e->value;
  } else {
    value = default_text;
    while (!value.empty() && value.back() == ' ') value.pop_back();
  }
  if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
    value = value.substr(1, value.size() - 2);
  size_t n = value.size() < buffer_chars - 1 ? value.size() : buffer_chars - 1;
  value.copy(buffer, n);
  buffer[n] = 0;
  return static_cast<uint32_t>(n);
}

uint32_t ReadProfileInt(const ProfileDocument* document, const ZELString& section,
                        const ZELString& key, int32_t default_value) {
  ZELCHAR buffer[30];
  uint32_t n = ReadProfileText(document, section, key, ZELString(), buffer, 30);
  if (n == 0) return static_cast<uint32_t>(default_value);
  uint32_t i = 0;
  while (i < n && buffer[i] <= 0x20) ++i;
  bool negative = false;
  if (i < n && (buffer[i] == '+' || buffer[i] == '-')) negative = buffer[i++] == '-';
  uint32_t value = 0;
  while (i < n && buffer[i] >= '0' && buffer[i] <= '9') value = value * 10u + (buffer[i++] - '0');
  return negative ? 0u - value : value;
}

}  // namespace dezodi::platform
