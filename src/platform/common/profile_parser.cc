#include "platform/common/profile_parser.h"

#include <algorithm>
#include <utility>

#include "platform/common/profile_decoding.h"

namespace dezodi::platform {
namespace {

// The integer reader's text buffer, terminator included.
constexpr uint32_t kIntegerChars = 30;

bool IsSpace(ZELCHAR c) { return (c >= 0x09 && c <= 0x0D) || c == 0x1A || c == 0x20; }

bool IsBreak(ZELCHAR c) { return c == '\n' || c == '\r'; }

ZELStringView Trim(ZELStringView s) {
  size_t begin = 0, end = s.size();
  while (begin < end && IsSpace(s[begin])) ++begin;
  while (end > begin && IsSpace(s[end - 1])) --end;
  return s.substr(begin, end - begin);
}

ZELStringView CutAtNul(ZELStringView s) { return s.substr(0, s.find(ZELCHAR(0))); }

// A name as a query: the API sees a C string, then trims it.
ZELStringView QueryName(const ZELString& name) { return Trim(CutAtNul(name)); }

// FNV-1a over the folded units, continuing from `hash`.
uint32_t HashFolded(ZELStringView name, uint32_t hash = 2166136261u) {
  for (ZELCHAR c : name) {
    hash ^= static_cast<uint16_t>(AsciiUpper(c));
    hash *= 16777619u;
  }
  return hash;
}

uint32_t HashName(ZELStringView name) { return HashFolded(name); }

// Walks the lines of text[begin, end): each call yields the next line
// (without its break run), including blank ones.
class LineCursor {
 public:
  LineCursor(ZELStringView text, size_t begin, size_t end) : text_(text), pos_(begin), end_(end) {}

  bool Next(size_t* line_begin, ZELStringView* line) {
    if (pos_ >= end_) return false;
    size_t stop = pos_;
    while (stop < end_ && !IsBreak(text_[stop])) ++stop;
    *line_begin = pos_;
    *line = text_.substr(pos_, stop - pos_);
    pos_ = stop;
    while (pos_ < end_ && IsBreak(text_[pos_])) ++pos_;
    return true;
  }

 private:
  ZELStringView text_;
  size_t pos_;
  size_t end_;
};

// The line that starts at text[begin], up to its break or `end`.
ZELStringView LineAt(ZELStringView text, size_t begin, size_t end) {
  size_t stop = begin;
  while (stop < end && !IsBreak(text[stop])) ++stop;
  return text.substr(begin, stop - begin);
}

// The key name of a trimmed line that is not a header: up to the first
// '=' (or the whole line), trimmed, cut at a NUL.
ZELStringView KeyName(ZELStringView trimmed) {
  return CutAtNul(Trim(trimmed.substr(0, trimmed.find('='))));
}

// The section name of a trimmed line when it is a header.
bool HeaderName(ZELStringView trimmed, ZELStringView* name) {
  if (trimmed.empty() || trimmed[0] != '[') return false;
  size_t close = trimmed.rfind(']');
  if (close == 0 || close == ZELStringView::npos) return false;
  *name = CutAtNul(Trim(trimmed.substr(1, close - 1)));
  return true;
}

// Drops the opening quote of a value enclosed in matching quotes and copies
// it. The closing quote goes only when the buffer reaches it, so a cut
// value keeps a character short of where the quotes would end it.
uint32_t CopyValue(ZELStringView value, ZELCHAR* buffer, uint32_t buffer_chars) {
  bool quoted =
      value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0];
  if (quoted) value.remove_prefix(1);
  size_t copied = std::min<size_t>(value.size(), buffer_chars - 1);
  std::copy_n(value.data(), copied, buffer);
  if (quoted && buffer_chars >= value.size() && copied > 0) --copied;
  buffer[copied] = 0;
  return static_cast<uint32_t>(copied);
}

// The default as the API prepares it: trailing spaces go, but an all-space
// default keeps one.
ZELStringView PrepareDefault(const ZELString& default_text) {
  ZELStringView text = CutAtNul(default_text);
  size_t length = text.size();
  while (length > 1 && text[length - 1] == ' ') --length;
  return text.substr(0, length);
}

int DigitValue(ZELCHAR c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return -1;
}

}  // namespace

ProfileDocument ProfileDocument::Parse(std::string_view bytes) {
  ProfileDocument doc;
  doc.text_ = DecodeProfileText(bytes.substr(0, kMaxBytes));
  doc.Index();
  return doc;
}

ProfileDocument ProfileDocument::FromText(ZELString&& text) {
  ProfileDocument doc;
  doc.text_ = std::move(text);
  doc.Index();
  return doc;
}

void ProfileDocument::Index() {
  ProfileDocument& doc = *this;
  ZELStringView text(doc.text_);
  // At most one key per line: reserved at once, the index is never copied
  // to grow.
  size_t lines = 1;
  for (size_t i = 0; i < text.size(); ++i)
    if (IsBreak(text[i]) && (i + 1 == text.size() || !IsBreak(text[i + 1]))) ++lines;
  doc.keys_.reserve(lines);
  bool in_nameless_head = true;
  bool reachable = true;  // false in a section whose name is empty
  LineCursor cursor(text, 0, text.size());
  size_t line_begin = 0;
  ZELStringView line, name;
  auto keys_so_far = [&doc] { return static_cast<uint32_t>(doc.keys_.size()); };
  while (cursor.Next(&line_begin, &line)) {
    ZELStringView trimmed = Trim(line);
    if (trimmed.empty()) continue;
    uint32_t begin = static_cast<uint32_t>(line_begin);
    if (HeaderName(trimmed, &name)) {
      // Every header ends the section before it, even one that can never be
      // found itself.
      if (in_nameless_head) doc.nameless_keys_ = keys_so_far();
      if (reachable && !in_nameless_head) doc.sections_.back().keys_end = keys_so_far();
      in_nameless_head = false;
      reachable = !name.empty();
      if (reachable)
        doc.sections_.push_back(SectionRecord{HashName(name), begin, keys_so_far(), keys_so_far()});
      continue;
    }
    if (reachable) doc.keys_.push_back(KeyRecord{HashName(KeyName(trimmed)), begin});
  }
  if (in_nameless_head) doc.nameless_keys_ = keys_so_far();
  if (reachable && !in_nameless_head) doc.sections_.back().keys_end = keys_so_far();
  // Stable, so records of one hash stay in file order: the first match of a
  // lookup is the first in the file.
  auto by_hash = [](const auto& a, const auto& b) { return a.hash < b.hash; };
  std::stable_sort(doc.keys_.begin(), doc.keys_.begin() + doc.nameless_keys_, by_hash);
  for (const SectionRecord& section : doc.sections_)
    std::stable_sort(doc.keys_.begin() + section.keys_begin, doc.keys_.begin() + section.keys_end,
                     by_hash);
  std::stable_sort(doc.sections_.begin(), doc.sections_.end(), by_hash);
  doc.sections_.shrink_to_fit();
  // Blank and header lines leave some room; only much of it is worth a copy.
  if (doc.keys_.capacity() - doc.keys_.size() > doc.keys_.size() / 4) doc.keys_.shrink_to_fit();
}

namespace {

// A line matched against a name in one pass (the common case); kUnsure
// where a NUL or an odd shape makes the full rules necessary.
enum class KeyMatch { kNo, kValue, kNoValue, kUnsure };

// A header line: whether the name between '[' and the line's whether the name between '[' and the
// line's last ']' is `wanted` (cut, trimmed, without brackets or a line break).
KeyMatch MatchHeaderLine(ZELStringView text, size_t begin, ZELStringView wanted) {
  const size_t size = text.size();
  auto blank = [&](size_t i) { return i < size && IsSpace(text[i]) && !IsBreak(text[i]); };
  size_t p = begin;
  while (blank(p)) ++p;
  if (p >= size || text[p] != '[') return KeyMatch::kUnsure;
  ++p;
  while (blank(p)) ++p;
  for (size_t i = 0; i < wanted.size(); ++i, ++p) {
    if (p >= size || IsBreak(text[p])) return KeyMatch::kNo;
    if (text[p] == 0) return KeyMatch::kUnsure;
    if (AsciiUpper(text[p]) != AsciiUpper(wanted[i])) return KeyMatch::kNo;
  }
  while (blank(p)) ++p;
  if (p >= size || IsBreak(text[p]) || text[p] == 0) return KeyMatch::kUnsure;
  if (text[p] != ']') return KeyMatch::kNo;
  // A later ']' would close a longer name.
  for (++p; p < size && !IsBreak(text[p]); ++p)
    if (text[p] == ']') return KeyMatch::kNo;
  return KeyMatch::kValue;
}

}  // namespace

bool ProfileDocument::FindBody(ZELStringView section, Section* found) const {
  if (section.empty()) {
    *found = Section{0, nameless_keys_};
    return true;
  }
  ZELStringView text(text_);
  uint32_t hash = HashName(section);
  auto it =
      std::lower_bound(sections_.begin(), sections_.end(), hash,
                       [](const SectionRecord& record, uint32_t h) { return record.hash < h; });
  static constexpr ZELCHAR kNotInPlainNames[] = {'[', ']', '\r', '\n', 0};
  const bool plain = section.find_first_of(kNotInPlainNames) == ZELStringView::npos;
  for (; it != sections_.end() && it->hash == hash; ++it) {
    KeyMatch match = plain ? MatchHeaderLine(text, it->line_begin, section) : KeyMatch::kUnsure;
    if (match == KeyMatch::kNo) continue;  // another name, same hash
    if (match == KeyMatch::kUnsure) {
      ZELStringView name;
      HeaderName(Trim(LineAt(text, it->line_begin, text.size())), &name);
      if (!EqualsIgnoringAsciiCase(name, section)) continue;
    }
    *found = Section{it->keys_begin, it->keys_end};
    return true;
  }
  return false;
}

bool ProfileDocument::FindSection(const ZELString& section, Section* found) const {
  return FindBody(QueryName(section), found);
}

namespace {

// A key line: whether its name is `wanted` (cut, trimmed, without '=' or a
// line break), and then its value.
KeyMatch MatchKeyLine(ZELStringView text, size_t begin, ZELStringView wanted,
                      ZELStringView* value) {
  const size_t size = text.size();
  auto blank = [&](size_t i) { return i < size && IsSpace(text[i]) && !IsBreak(text[i]); };
  size_t p = begin;
  while (blank(p)) ++p;
  for (size_t i = 0; i < wanted.size(); ++i, ++p) {
    if (p >= size || IsBreak(text[p])) return KeyMatch::kNo;
    if (text[p] == 0) return KeyMatch::kUnsure;
    if (AsciiUpper(text[p]) != AsciiUpper(wanted[i])) return KeyMatch::kNo;
  }
  while (blank(p)) ++p;
  if (p >= size || IsBreak(text[p])) return KeyMatch::kNoValue;
  if (text[p] == 0) return KeyMatch::kUnsure;
  if (text[p] != '=') return KeyMatch::kNo;  // the name goes on
  size_t v = p + 1, e = v;
  while (e < size && !IsBreak(text[e])) ++e;
  *value = CutAtNul(Trim(text.substr(v, e - v)));
  return KeyMatch::kValue;
}

}  // namespace

bool ProfileDocument::FindValueIn(const Section& section, const ZELString& key,
                                  ZELStringView* value) const {
  ZELStringView text(text_), wanted = QueryName(key);
  uint32_t hash = HashName(wanted);
  auto end = keys_.begin() + section.keys_end;
  auto it = std::lower_bound(keys_.begin() + section.keys_begin, end, hash,
                             [](const KeyRecord& record, uint32_t h) { return record.hash < h; });
  // A name with '=' or a break is never a key's: only the full rules say so.
  static constexpr ZELCHAR kNotInPlainNames[] = {'=', '\r', '\n', 0};
  const bool plain = wanted.find_first_of(kNotInPlainNames) == ZELStringView::npos;
  for (; it != end && it->hash == hash; ++it) {
    if (plain) {
      switch (MatchKeyLine(text, it->line_begin, wanted, value)) {
        case KeyMatch::kNo:
          continue;
        case KeyMatch::kValue:
          return true;
        case KeyMatch::kNoValue:
          return false;  // a key without a value
        case KeyMatch::kUnsure:
          break;
      }
    }
    ZELStringView line = Trim(LineAt(text, it->line_begin, text.size()));
    if (!EqualsIgnoringAsciiCase(KeyName(line), wanted)) continue;
    size_t equals = line.find('=');
    if (equals == ZELStringView::npos) return false;  // a key without a value
    *value = CutAtNul(Trim(line.substr(equals + 1)));
    return true;
  }
  return false;
}

bool ProfileDocument::FindValue(const ZELString& section, const ZELString& key,
                                ZELStringView* value) const {
  Section found{};
  return FindSection(section, &found) && FindValueIn(found, key, value);
}

size_t ProfileDocument::memory_bytes() const {
  return sizeof(*this) + text_.capacity() * sizeof(ZELCHAR) +
         sections_.capacity() * sizeof(SectionRecord) + keys_.capacity() * sizeof(KeyRecord);
}

uint32_t ReadProfileText(const ProfileDocument* document, const ZELString& section,
                         const ZELString& key, const ZELString& default_text, ZELCHAR* buffer,
                         uint32_t buffer_chars) {
  if (buffer == nullptr || buffer_chars == 0) return 0;
  ZELStringView value;
  if (document == nullptr || !document->FindValue(section, key, &value))
    value = PrepareDefault(default_text);
  return CopyValue(value, buffer, buffer_chars);
}

uint32_t ReadProfileInt(const ProfileDocument* document, const ZELString& section,
                        const ZELString& key, int32_t default_value) {
  ZELCHAR buffer[kIntegerChars];
  uint32_t length = ReadProfileText(document, section, key, ZELString(), buffer, kIntegerChars);
  if (length == 0) return static_cast<uint32_t>(default_value);
  return ParseProfileInteger(ZELStringView(buffer, length));
}

uint32_t ReadProfileTextIn(const ProfileDocument& document, const ProfileDocument::Section* section,
                           const ZELString& key, const ZELString& default_text, ZELCHAR* buffer,
                           uint32_t buffer_chars) {
  if (buffer == nullptr || buffer_chars == 0) return 0;
  ZELStringView value;
  if (section == nullptr || !document.FindValueIn(*section, key, &value))
    value = PrepareDefault(default_text);
  return CopyValue(value, buffer, buffer_chars);
}

uint32_t ReadProfileIntIn(const ProfileDocument& document, const ProfileDocument::Section* section,
                          const ZELString& key, int32_t default_value) {
  ZELCHAR buffer[kIntegerChars];
  uint32_t length = ReadProfileTextIn(document, section, key, ZELString(), buffer, kIntegerChars);
  if (length == 0) return static_cast<uint32_t>(default_value);
  return ParseProfileInteger(ZELStringView(buffer, length));
}

uint32_t ReadUnopenableProfileText(const ZELString& default_text, ZELCHAR* buffer,
                                   uint32_t buffer_chars) {
  if (buffer == nullptr || buffer_chars == 0) return 0;
  ZELStringView value = PrepareDefault(default_text);
  size_t copied = std::min<size_t>(value.size(), buffer_chars - 1);
  std::copy_n(value.data(), copied, buffer);
  buffer[copied] = 0;
  return static_cast<uint32_t>(copied);
}

uint32_t ReadUnopenableProfileInt(int32_t default_value) {
  return static_cast<uint32_t>(default_value);
}

uint32_t ParseProfileInteger(ZELStringView text) {
  size_t i = 0;
  while (i < text.size() && text[i] <= 0x20) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  uint32_t base = 10;
  if (i + 1 < text.size() && text[i] == '0') {
    ZELCHAR prefix = text[i + 1];
    base = prefix == 'x' ? 16 : prefix == 'o' ? 8 : prefix == 'b' ? 2 : 10;
    if (base != 10) i += 2;
  }
  uint32_t value = 0;  // unsigned: the wrap-around is the rule, not an accident
  for (; i < text.size(); ++i) {
    int digit = DigitValue(text[i]);
    if (digit < 0 || static_cast<uint32_t>(digit) >= base) break;
    value = value * base + static_cast<uint32_t>(digit);
  }
  return negative ? 0u - value : value;
}

}  // namespace dezodi::platform
