#include "platform/common/profile_parser.h"

#include <algorithm>
#include <utility>

#include "platform/common/profile_decoding.h"

namespace dezodi::platform {
namespace {

// The integer reader's text buffer, terminator included.
constexpr uint32_t kIntegerChars = 30;

// The document's text is of one of two kinds: the bytes of an all-ASCII
// file, or UTF-16 units; the rules below read either.
template <class C>
using View = std::basic_string_view<C>;

// An ASCII byte or a UTF-16 unit as the unit it stands for.
ZELCHAR Unit(char c) { return static_cast<ZELCHAR>(static_cast<unsigned char>(c)); }
ZELCHAR Unit(ZELCHAR c) { return c; }

template <class C>
bool IsSpace(C unit) {
  ZELCHAR c = Unit(unit);
  return (c >= 0x09 && c <= 0x0D) || c == 0x1A || c == 0x20;
}

template <class C>
bool IsBreak(C unit) {
  ZELCHAR c = Unit(unit);
  return c == '\n' || c == '\r';
}

template <class C>
View<C> Trim(View<C> s) {
  size_t begin = 0, end = s.size();
  while (begin < end && IsSpace(s[begin])) ++begin;
  while (end > begin && IsSpace(s[end - 1])) --end;
  return s.substr(begin, end - begin);
}

template <class C>
View<C> CutAtNul(View<C> s) {
  return s.substr(0, s.find(C(0)));
}

template <class C>
bool SameNameIgnoringAsciiCase(View<C> a, ZELStringView b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(Unit(a[i])) != AsciiUpper(b[i])) return false;
  return true;
}

// A name as a query: the API sees a C string, then trims it.
ZELStringView QueryName(const ZELString& name) { return Trim(CutAtNul(ZELStringView(name))); }

// FNV-1a over the folded units.
template <class C>
uint32_t HashName(View<C> name) {
  uint32_t hash = 2166136261u;
  for (C c : name) {
    hash ^= static_cast<uint16_t>(AsciiUpper(Unit(c)));
    hash *= 16777619u;
  }
  return hash;
}

// Walks the lines of text[begin, end): each call yields the next line
// (without its break run), including blank ones.
template <class C>
class LineCursor {
 public:
  LineCursor(View<C> text, size_t begin, size_t end) : text_(text), pos_(begin), end_(end) {}

  bool Next(size_t* line_begin, View<C>* line) {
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
  View<C> text_;
  size_t pos_;
  size_t end_;
};

// The line that starts at text[begin], up to its break or `end`.
template <class C>
View<C> LineAt(View<C> text, size_t begin, size_t end) {
  size_t stop = begin;
  while (stop < end && !IsBreak(text[stop])) ++stop;
  return text.substr(begin, stop - begin);
}

// The key name of a trimmed line that is not a header: up to the first
// '=' (or the whole line), trimmed, cut at a NUL.
template <class C>
View<C> KeyName(View<C> trimmed) {
  return CutAtNul(Trim(trimmed.substr(0, trimmed.find('='))));
}

// The section name of a trimmed line when it is a header.
template <class C>
bool HeaderName(View<C> trimmed, View<C>* name) {
  if (trimmed.empty() || trimmed[0] != '[') return false;
  size_t close = trimmed.rfind(']');
  if (close == 0 || close == View<C>::npos) return false;
  *name = CutAtNul(Trim(trimmed.substr(1, close - 1)));
  return true;
}

// Drops the opening quote of a value enclosed in matching quotes and copies
// it. The closing quote goes only when the buffer reaches it, so a cut
// value keeps a character short of where the quotes would end it.
template <class C>
uint32_t CopyValue(View<C> value, ZELCHAR* buffer, uint32_t buffer_chars) {
  bool quoted =
      value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0];
  if (quoted) value.remove_prefix(1);
  size_t copied = std::min<size_t>(value.size(), buffer_chars - 1);
  for (size_t i = 0; i < copied; ++i) buffer[i] = Unit(value[i]);
  if (quoted && buffer_chars >= value.size() && copied > 0) --copied;
  buffer[copied] = 0;
  return static_cast<uint32_t>(copied);
}

// The default as the API prepares it: trailing spaces go, but an all-space
// default keeps one.
ZELStringView PrepareDefault(const ZELString& default_text) {
  ZELStringView text = CutAtNul(ZELStringView(default_text));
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
  bytes = bytes.substr(0, kMaxBytes);
  if (IsEightBitProfileText(bytes) && IsAsciiText(bytes)) return FromAsciiText(std::string(bytes));
  return FromText(DecodeProfileText(bytes));
}

ProfileDocument ProfileDocument::FromText(ZELString&& text) {
  ProfileDocument doc;
  doc.text_ = std::move(text);
  doc.Index(ZELStringView(doc.text_));
  return doc;
}

ProfileDocument ProfileDocument::FromAsciiText(std::string&& text) {
  ProfileDocument doc;
  doc.ascii_ = true;
  doc.ascii_text_ = std::move(text);
  doc.Index(std::string_view(doc.ascii_text_));
  return doc;
}

bool ProfileDocument::IsAsciiText(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

template <class C>
void ProfileDocument::Index(std::basic_string_view<C> text) {
  ProfileDocument& doc = *this;
  // At most one key per line: reserved at once, the index is never copied
  // to grow.
  size_t lines = 1;
  for (size_t i = 0; i < text.size(); ++i)
    if (IsBreak(text[i]) && (i + 1 == text.size() || !IsBreak(text[i + 1]))) ++lines;
  doc.keys_.reserve(lines);
  bool in_nameless_head = true;
  bool reachable = true;  // false in a section whose name is empty
  LineCursor<C> cursor(text, 0, text.size());
  size_t line_begin = 0;
  View<C> line, name;
  auto keys_so_far = [&doc] { return static_cast<uint32_t>(doc.keys_.size()); };
  while (cursor.Next(&line_begin, &line)) {
    View<C> trimmed = Trim(line);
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
template <class C>
KeyMatch MatchHeaderLine(View<C> text, size_t begin, ZELStringView wanted) {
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
    if (AsciiUpper(Unit(text[p])) != AsciiUpper(wanted[i])) return KeyMatch::kNo;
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

template <class C>
bool ProfileDocument::FindBody(std::basic_string_view<C> text, ZELStringView section,
                               Section* found) const {
  if (section.empty()) {
    *found = Section{0, nameless_keys_};
    return true;
  }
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
      View<C> name;
      HeaderName(Trim(LineAt(text, it->line_begin, text.size())), &name);
      if (!SameNameIgnoringAsciiCase(name, section)) continue;
    }
    *found = Section{it->keys_begin, it->keys_end};
    return true;
  }
  return false;
}

bool ProfileDocument::FindSection(const ZELString& section, Section* found) const {
  if (ascii_) return FindBody(std::string_view(ascii_text_), QueryName(section), found);
  return FindBody(ZELStringView(text_), QueryName(section), found);
}

namespace {

// A key line: whether its name is `wanted` (cut, trimmed, without '=' or a
// line break), and then its value.
template <class C>
KeyMatch MatchKeyLine(View<C> text, size_t begin, ZELStringView wanted, View<C>* value) {
  const size_t size = text.size();
  auto blank = [&](size_t i) { return i < size && IsSpace(text[i]) && !IsBreak(text[i]); };
  size_t p = begin;
  while (blank(p)) ++p;
  for (size_t i = 0; i < wanted.size(); ++i, ++p) {
    if (p >= size || IsBreak(text[p])) return KeyMatch::kNo;
    if (text[p] == 0) return KeyMatch::kUnsure;
    if (AsciiUpper(Unit(text[p])) != AsciiUpper(wanted[i])) return KeyMatch::kNo;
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

template <class C>
bool ProfileDocument::FindValueIn(std::basic_string_view<C> text, const Section& section,
                                  ZELStringView wanted, std::basic_string_view<C>* value) const {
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
    View<C> line = Trim(LineAt(text, it->line_begin, text.size()));
    if (!SameNameIgnoringAsciiCase(KeyName(line), wanted)) continue;
    size_t equals = line.find('=');
    if (equals == View<C>::npos) return false;  // a key without a value
    *value = CutAtNul(Trim(line.substr(equals + 1)));
    return true;
  }
  return false;
}

bool ProfileDocument::FindValueIn(const Section& section, const ZELString& key,
                                  ZELString* value) const {
  if (ascii_) {
    std::string_view found;
    if (!FindValueIn(std::string_view(ascii_text_), section, QueryName(key), &found)) return false;
    value->assign(found.begin(), found.end());
    return true;
  }
  ZELStringView found;
  if (!FindValueIn(ZELStringView(text_), section, QueryName(key), &found)) return false;
  value->assign(found);
  return true;
}

bool ProfileDocument::FindValue(const ZELString& section, const ZELString& key,
                                ZELString* value) const {
  Section found{};
  return FindSection(section, &found) && FindValueIn(found, key, value);
}

uint32_t ProfileDocument::ReadTextIn(const Section* section, const ZELString& key,
                                     const ZELString& default_text, ZELCHAR* buffer,
                                     uint32_t buffer_chars) const {
  if (buffer == nullptr || buffer_chars == 0) return 0;
  if (section != nullptr) {
    if (ascii_) {
      std::string_view value;
      if (FindValueIn(std::string_view(ascii_text_), *section, QueryName(key), &value))
        return CopyValue(value, buffer, buffer_chars);
    } else {
      ZELStringView value;
      if (FindValueIn(ZELStringView(text_), *section, QueryName(key), &value))
        return CopyValue(value, buffer, buffer_chars);
    }
  }
  return CopyValue(PrepareDefault(default_text), buffer, buffer_chars);
}

size_t ProfileDocument::memory_bytes() const {
  return sizeof(*this) + text_.capacity() * sizeof(ZELCHAR) + ascii_text_.capacity() +
         sections_.capacity() * sizeof(SectionRecord) + keys_.capacity() * sizeof(KeyRecord);
}

uint32_t ReadProfileText(const ProfileDocument* document, const ZELString& section,
                         const ZELString& key, const ZELString& default_text, ZELCHAR* buffer,
                         uint32_t buffer_chars) {
  if (buffer == nullptr || buffer_chars == 0) return 0;
  ProfileDocument::Section found{};
  if (document == nullptr) return CopyValue(PrepareDefault(default_text), buffer, buffer_chars);
  return document->ReadTextIn(document->FindSection(section, &found) ? &found : nullptr, key,
                              default_text, buffer, buffer_chars);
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
  return document.ReadTextIn(section, key, default_text, buffer, buffer_chars);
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
