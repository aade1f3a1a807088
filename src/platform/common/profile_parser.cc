#include "platform/common/profile_parser.h"

#include <algorithm>
#include <cstring>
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

// Four units from `units` in the lanes of a word: unit i in bits 16i to
// 16i + 15, whatever the byte order.
uint64_t LoadBlock(const ZELCHAR* units) {
  uint64_t word;
  std::memcpy(&word, units, sizeof word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = (word >> 48) | ((word >> 16) & 0xFFFF0000ull) | ((word << 16) & 0xFFFF00000000ull) |
         (word << 48);
#endif
  return word;
}

uint64_t LoadBlock(const char* units) {
  uint32_t bytes;
  std::memcpy(&bytes, units, sizeof bytes);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  bytes = (bytes >> 24) | ((bytes >> 8) & 0xFF00u) | ((bytes << 8) & 0xFF0000u) | (bytes << 24);
#endif
  // Each byte moved up to the start of its lane: two halves apart, then the
  // two bytes of each half.
  uint64_t word = bytes;
  word = (word | (word << 16)) & 0x0000FFFF0000FFFFull;
  return (word | (word << 8)) & 0x00FF00FF00FF00FFull;
}

// Whether a[0, n) and b[0, n), n >= 4, are the same units, compared four at
// a time (the last block may overlap the one before).
template <class C, class N>
bool SameUnits(const C* a, const N* b, size_t n) {
  bool same = LoadBlock(a + n - 4) == LoadBlock(b + n - 4);
  for (size_t at = 0; same && at + 4 < n; at += 4) same = LoadBlock(a + at) == LoadBlock(b + at);
  return same;
}

template <class C, class N>
bool SameNameIgnoringAsciiCase(View<C> a, View<N> b) {
  if (a.size() != b.size()) return false;
  // Names are mostly given as the file spells them: equal units need no
  // folding.
  if (a.size() >= 4 && SameUnits(a.data(), b.data(), a.size())) return true;
  for (size_t i = 0; i < a.size(); ++i) {
    const ZELCHAR x = Unit(a[i]), y = Unit(b[i]);
    if (x != y && AsciiUpper(x) != AsciiUpper(y)) return false;
  }
  return true;
}

// A name as a query: the API sees a C string, then trims it.
ZELStringView QueryName(const ZELString& name) { return Trim(CutAtNul(ZELStringView(name))); }

// Names are hashed four units at a time, each without its 0x20 bit (that
// folds ASCII case, and a few other pairs: those only share a hash). A word
// holds unit i of a block in bits 16i to 16i + 15. The blocks start every
// four units, and the last one ends with the name (it may overlap the one
// before); a name of fewer than four units is one block padded with zeros.
constexpr uint64_t kLanes = 0x0001000100010001ull;
constexpr uint64_t kTopBits = 0x8000 * kLanes;
constexpr uint64_t kCaseBits = 0x0020 * kLanes;

uint64_t MixBlock(uint64_t hash, uint64_t block) {
  hash = (hash ^ (block & ~kCaseBits)) * 0x9E3779B97F4A7C15ull;
  return hash ^ (hash >> 29);
}

uint32_t FinishHash(uint64_t hash, size_t size) {
  hash = (hash ^ size) * 0xBF58476D1CE4E5B9ull;
  return static_cast<uint32_t>(hash >> 32);
}

// The hash of a name one unit at a time: for the index and for the
// queries that go by the full rules.
template <class C>
uint32_t HashName(View<C> name) {
  const size_t n = name.size();
  auto block = [&name](size_t begin, size_t end) {
    uint64_t word = 0;
    for (size_t i = begin; i < end; ++i) word |= uint64_t{Unit(name[i])} << (16 * (i - begin));
    return word;
  };
  uint64_t hash = 0;
  if (n < 4) return FinishHash(MixBlock(hash, block(0, n)), n);
  for (size_t at = 0; at + 4 < n; at += 4) hash = MixBlock(hash, block(at, at + 4));
  return FinishHash(MixBlock(hash, block(n - 4, n)), n);
}

// The lanes of four units (their top bits) that are surely above U+0020
// and not '='. Exact below U+8000; U+8000-U+8020 and U+803D are not
// reported either, which only sends a name the long way.
uint64_t PlainLanes(uint64_t word) {
  const uint64_t above_space = (word | kTopBits) - 0x21 * kLanes;
  const uint64_t not_equals = ((word ^ ('=' * kLanes)) | kTopBits) - kLanes;
  return above_space & not_equals & kTopBits;
}

// HashPlainName of a name of fewer than four units.
bool HashShortPlainName(ZELStringView name, uint32_t* hash) {
  if (name.empty()) return false;
  for (ZELCHAR c : name)
    if (c <= 0x20 || c == '=') return false;
  *hash = HashName(name);
  return true;
}

// The hash of a name the caller gave when it needs none of the query rules
// (the usual case): not empty, and no character up to U+0020 (no NUL, no
// space to trim, no line break) nor '=' (never in a key's name) in it.
// Such a name is its own query and can be compared to a key line directly.
// The same value as HashName. False for any other name, and for the few
// plain ones PlainLanes cannot vouch for: they go by the full rules.
inline bool HashPlainName(ZELStringView name, uint32_t* hash) {
  const size_t n = name.size();
  if (n < 4) return HashShortPlainName(name, hash);
  const uint64_t last = LoadBlock(name.data() + n - 4);
  uint64_t h = 0;
  uint64_t plain = PlainLanes(last);
  for (size_t at = 0; at + 4 < n; at += 4) {
    const uint64_t word = LoadBlock(name.data() + at);
    plain &= PlainLanes(word);
    h = MixBlock(h, word);
  }
  *hash = FinishHash(MixBlock(h, last), n);
  return plain == kTopBits;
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

template <class C>
uint32_t ParseInteger(View<C> text) {
  size_t i = 0;
  while (i < text.size() && Unit(text[i]) <= 0x20) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  uint32_t base = 10;
  if (i + 1 < text.size() && text[i] == '0') {
    ZELCHAR prefix = Unit(text[i + 1]);
    base = prefix == 'x' ? 16 : prefix == 'o' ? 8 : prefix == 'b' ? 2 : 10;
    if (base != 10) i += 2;
  }
  uint32_t value = 0;  // unsigned: the wrap-around is the rule, not an accident
  if (base == 10) {
    // The usual base, without the letters' digits.
    for (uint32_t digit; i < text.size() && (digit = Unit(text[i]) - uint32_t{'0'}) <= 9; ++i)
      value = value * 10 + digit;
    return negative ? 0u - value : value;
  }
  for (; i < text.size(); ++i) {
    int digit = DigitValue(Unit(text[i]));
    if (digit < 0 || static_cast<uint32_t>(digit) >= base) break;
    value = value * base + static_cast<uint32_t>(digit);
  }
  return negative ? 0u - value : value;
}

// The integer of a value found: what CopyValue would leave of it in the
// integer reader's buffer, parsed where it lies.
template <class C>
uint32_t IntegerOfValue(View<C> value, int32_t default_value) {
  bool quoted =
      value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0];
  if (quoted) value.remove_prefix(1);
  size_t length = std::min<size_t>(value.size(), kIntegerChars - 1);
  if (quoted && kIntegerChars >= value.size() && length > 0) --length;
  if (length == 0) return static_cast<uint32_t>(default_value);
  return ParseInteger(value.substr(0, length));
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

// Eight bytes at a time: a large file is looked at whole before it is
// parsed, and a byte at a time cost a twentieth of the parse.
bool ProfileDocument::IsAsciiText(std::string_view bytes) {
  constexpr uint64_t kHighBits = 0x8080808080808080u;
  size_t i = 0;
  uint64_t high = 0;
  for (; i + 32 <= bytes.size(); i += 32) {
    uint64_t w[4];
    std::memcpy(w, bytes.data() + i, sizeof w);
    high |= (w[0] | w[1] | w[2] | w[3]) & kHighBits;
    if (high != 0) return false;
  }
  for (; i < bytes.size(); ++i) high |= static_cast<unsigned char>(bytes[i]) & 0x80u;
  return high == 0;
}

namespace {
constexpr size_t kLineBytes = 64;

// Starts fetching v[at] into the cache when there is such an element.
template <class T>
void Prefetch(const std::vector<T>& v, size_t at) {
  if (at < v.size()) __builtin_prefetch(v.data() + at);
}

// Starts fetching the lines of v[begin, end), at most `max_lines` of them:
// what a lookup may read next, fetched at once rather than one wait after
// another.
template <class T>
void PrefetchLines(const std::vector<T>& v, size_t begin, size_t end, size_t max_lines) {
  constexpr size_t kPerLine = kLineBytes / sizeof(T);
  for (size_t at = begin; at < end && max_lines > 0; at += kPerLine, --max_lines)
    __builtin_prefetch(v.data() + at);
}

// The bits needed for the numbers 0 to `limit`.
uint32_t BitsFor(size_t limit) {
  uint32_t bits = 0;
  while (bits < 64 && (limit >> bits) != 0) ++bits;
  return bits;
}

}  // namespace

void ProfileDocument::SizeSlotFields(size_t text_size) {
  // Offsets into the text and the index are 32-bit, so the fields take at
  // most 64 bits together; the tag is what room is left (none at worst:
  // the name is compared anyway). The index has fewer records than the
  // text has units: a key line takes one, a header of at least three units
  // two.
  name_bits_ = std::min<uint32_t>(BitsFor(text_size), 32);
  const uint32_t head_bits = name_bits_;
  name_mask_ = (uint64_t{1} << name_bits_) - 1;
  head_mask_ = (uint64_t{1} << head_bits) - 1;
  tag_mask_ = ~(name_mask_ | (head_mask_ << name_bits_));
}

ProfileDocument::SlotFields ProfileDocument::FieldsOf(uint64_t slot) const {
  return SlotFields{static_cast<uint32_t>(slot & name_mask_),
                    static_cast<uint32_t>((slot >> name_bits_) & head_mask_)};
}

ProfileDocument::SectionHead ProfileDocument::HeadAt(size_t head) const {
  SectionHead result;
  std::memcpy(&result, keys_.data() + head, sizeof result);
  return result;
}

size_t ProfileDocument::FirstSlot(uint32_t hash) const {
  // The top bits of a multiplicative mix: the low bits of the name hash
  // alone vary little between names that differ in their last digits.
  return static_cast<size_t>((uint64_t{hash * 0x9E3779B1u}) >> section_shift_);
}

template <class C, class N>
bool ProfileDocument::Locate(std::basic_string_view<C> text, std::basic_string_view<N> name,
                             uint32_t hash, SlotFields* fields, SectionHead* head) const {
  if (slots_.empty()) return false;
  const size_t mask = slots_.size() - 1;
  const uint64_t tag = (uint64_t{hash} << 32) & tag_mask_;
  for (size_t i = FirstSlot(hash);; i = (i + 1) & mask) {
    const uint64_t slot = slots_[i];
    if (slot == 0) return false;  // the table is never full
    if ((slot & tag_mask_) != tag) continue;
    *fields = FieldsOf(slot);
    // In a large file the name, the section's first lines and its keys are
    // all far from the table: fetched together, they cost one wait, not
    // three. The head and the first keys may end in a third line.
    const size_t body = fields->name_begin;
    Prefetch(keys_, fields->head + kLineBytes / sizeof(KeyRecord));
    Prefetch(keys_, fields->head + 2 * kLineBytes / sizeof(KeyRecord));
    __builtin_prefetch(text.data() + std::min(body + kLineBytes, text.size()));
    __builtin_prefetch(text.data() + std::min(body + 2 * kLineBytes, text.size()));
    *head = HeadAt(fields->head);
    if (head->name_size == name.size() &&
        SameNameIgnoringAsciiCase(text.substr(body, head->name_size), name))
      return true;
  }
}

template <class C>
void ProfileDocument::AddSection(std::basic_string_view<C> text, SlotFields fields, uint32_t hash) {
  auto slot_of = [this](SlotFields f, uint32_t h) {
    return ((uint64_t{h} << 32) & tag_mask_) | (uint64_t{f.head} << name_bits_) | f.name_begin;
  };
  // Grown by doubling, at most 3/4 used: a lookup rarely goes past its
  // first slot.
  if ((section_count_ + 1) * 4 > slots_.size() * 3) {
    std::vector<uint64_t> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 16 : old.size() * 2, 0);
    section_shift_ = 32;
    for (size_t slots = slots_.size(); slots > 1; slots /= 2) --section_shift_;
    const size_t mask = slots_.size() - 1;
    for (uint64_t kept : old) {
      if (kept == 0) continue;
      // A slot keeps only part of the hash: the name gives it again.
      const SlotFields f = FieldsOf(kept);
      size_t i = FirstSlot(HashName(text.substr(f.name_begin, HeadAt(f.head).name_size)));
      while (slots_[i] != 0) i = (i + 1) & mask;
      slots_[i] = kept;
    }
  }
  const size_t mask = slots_.size() - 1;
  size_t i = FirstSlot(hash);
  while (slots_[i] != 0) i = (i + 1) & mask;
  slots_[i] = slot_of(fields, hash);
  ++section_count_;
}

template <class C>
void ProfileDocument::Index(std::basic_string_view<C> text) {
  ProfileDocument& doc = *this;
  // One record per key line and two per header line: reserved at once, the
  // index is not copied to grow (unless headers start with blanks, which is
  // rare).
  size_t lines = 1;
  size_t headers = !text.empty() && text[0] == '[';
  for (size_t i = 0; i < text.size(); ++i) {
    if (!IsBreak(text[i]) || (i + 1 < text.size() && IsBreak(text[i + 1]))) continue;
    ++lines;
    if (i + 1 < text.size() && text[i + 1] == '[') ++headers;
  }
  doc.keys_.reserve(lines + headers * (kHeadRecords - 1));
  doc.SizeSlotFields(text.size());
  bool in_nameless_head = true;
  // Whether the keys of the section read are kept: not in a section that
  // can never be found (no name, or a name an earlier section has).
  bool kept = true;
  bool has_open = false;
  // The section read, added to the table at its end, and the kept one
  // before it, which learns where this one is.
  SlotFields open{};
  uint32_t open_hash = 0;
  size_t previous_head = SIZE_MAX;
  LineCursor<C> cursor(text, 0, text.size());
  size_t line_begin = 0;
  View<C> line, name;
  auto keys_so_far = [&doc] { return static_cast<uint32_t>(doc.keys_.size()); };
  auto offset = [&text](View<C> part) { return static_cast<uint32_t>(part.data() - text.data()); };
  auto close_open = [&] {
    SectionHead head = doc.HeadAt(open.head);
    head.key_count = keys_so_far() - open.head - kHeadRecords;
    std::memcpy(doc.keys_.data() + open.head, &head, sizeof head);
    doc.AddSection(text, open, open_hash);
    has_open = false;
  };
  while (cursor.Next(&line_begin, &line)) {
    View<C> trimmed = Trim(line);
    if (trimmed.empty()) continue;
    if (HeaderName(trimmed, &name)) {
      // Every header ends the section before it, even one that can never be
      // found itself.
      if (in_nameless_head) doc.nameless_keys_ = keys_so_far();
      in_nameless_head = false;
      if (has_open) close_open();
      uint32_t hash = HashName(name);
      SlotFields fields{};
      SectionHead head{};
      kept = !name.empty() && !doc.Locate(text, name, hash, &fields, &head);
      if (kept) {
        open = SlotFields{offset(name), keys_so_far()};
        open_hash = hash;
        has_open = true;
        if (previous_head != SIZE_MAX) {
          SectionHead before = doc.HeadAt(previous_head);
          before.next_hash = hash;
          before.next_name_begin = open.name_begin;
          std::memcpy(doc.keys_.data() + previous_head, &before, sizeof before);
        }
        previous_head = open.head;
        const SectionHead fresh{static_cast<uint32_t>(name.size()), 0, 0, 0};
        doc.keys_.resize(doc.keys_.size() + kHeadRecords);
        std::memcpy(doc.keys_.data() + open.head, &fresh, sizeof fresh);
      }
      continue;
    }
    if (kept) doc.keys_.push_back(KeyRecord{HashName(KeyName(trimmed)), offset(trimmed)});
  }
  if (in_nameless_head) doc.nameless_keys_ = keys_so_far();
  if (has_open) close_open();
  // Stable, so records of one hash stay in file order: the first match of a
  // lookup is the first in the file.
  auto by_hash = [](const KeyRecord& a, const KeyRecord& b) { return a.hash < b.hash; };
  std::stable_sort(doc.keys_.begin(), doc.keys_.begin() + doc.nameless_keys_, by_hash);
  for (size_t head = doc.nameless_keys_; head < doc.keys_.size();) {
    const size_t begin = head + kHeadRecords, end = begin + doc.HeadAt(head).key_count;
    std::stable_sort(doc.keys_.begin() + static_cast<ptrdiff_t>(begin),
                     doc.keys_.begin() + static_cast<ptrdiff_t>(end), by_hash);
    head = end;
  }
  // Blank and header lines leave some room; only much of it is worth a copy.
  if (doc.keys_.capacity() - doc.keys_.size() > doc.keys_.size() / 4) doc.keys_.shrink_to_fit();
}

template <class C>
bool ProfileDocument::FindBody(std::basic_string_view<C> text, const ZELString& section,
                               Section* found) const {
  ZELStringView name(section);
  uint32_t hash;
  if (!HashPlainName(name, &hash)) {
    name = QueryName(section);
    if (name.empty()) {
      *found = Section{0, nameless_keys_};
      return true;
    }
    hash = HashName(name);
  }
  SlotFields fields{};
  SectionHead head{};
  if (!Locate(text, name, hash, &fields, &head)) return false;
  *found = Section{fields.head + kHeadRecords, fields.head + kHeadRecords + head.key_count};
  // A lookup among the keys goes where their hashes lead: the lines it may
  // need, fetched now, arrive together.
  PrefetchLines(keys_, fields.head + 3 * kLineBytes / sizeof(KeyRecord), found->keys_end, 16);
  // And the section after it in the file, which is often read next.
  if (head.next_name_begin != 0) {
    __builtin_prefetch(slots_.data() + FirstSlot(head.next_hash));
    __builtin_prefetch(text.data() + head.next_name_begin);
    PrefetchLines(keys_, found->keys_end, keys_.size(), 2);
  }
  return true;
}

bool ProfileDocument::FindSection(const ZELString& section, Section* found) const {
  if (ascii_) return FindBody(std::string_view(ascii_text_), section, found);
  return FindBody(ZELStringView(text_), section, found);
}

namespace {

// A line matched against a name in one pass (the common case); kUnsure
// where a NUL or an odd shape makes the full rules necessary.
enum class KeyMatch { kNo, kValue, kNoValue, kUnsure };

template <class C>
bool IsBlank(C unit) {
  return IsSpace(unit) && !IsBreak(unit);
}

// The value of a key line from just after its '=': trimmed, cut at a NUL
// (a NUL is no space, so it ends the value before any trailing blanks).
template <class C>
View<C> ValueAt(View<C> text, size_t begin) {
  const size_t size = text.size();
  while (begin < size && IsBlank(text[begin])) ++begin;
  size_t end = begin;
  // Most values hold no character up to U+0020 at all: nothing to trim.
  while (end < size && Unit(text[end]) > 0x20) ++end;
  if (end == size || IsBreak(text[end])) return text.substr(begin, end - begin);
  while (end < size && !IsBreak(text[end]) && text[end] != C(0)) ++end;
  if (end == size || text[end] != C(0))
    while (end > begin && IsSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// A key line (from its first character that is no blank): whether its name
// is `wanted`, a name without characters up to U+0020 or '=', and then its
// value. Such a name matches the line's characters one for one: none of
// them can be a break or a NUL.
template <class C>
KeyMatch MatchPlainKeyLine(View<C> text, size_t begin, ZELStringView wanted, View<C>* value) {
  const size_t size = text.size();
  if (size - begin < wanted.size()) return KeyMatch::kNo;
  if (!SameNameIgnoringAsciiCase(text.substr(begin, wanted.size()), wanted)) return KeyMatch::kNo;
  size_t p = begin + wanted.size();
  while (p < size && IsBlank(text[p])) ++p;
  if (p >= size || IsBreak(text[p])) return KeyMatch::kNoValue;
  if (text[p] == C(0)) return KeyMatch::kUnsure;
  if (text[p] != '=') return KeyMatch::kNo;  // the name goes on
  *value = ValueAt(text, p + 1);
  return KeyMatch::kValue;
}

// A key line: whether its name is `wanted` (cut, trimmed, without '=' or a
// line break), and then its value.
template <class C>
KeyMatch MatchKeyLine(View<C> text, size_t begin, ZELStringView wanted, View<C>* value) {
  const size_t size = text.size();
  size_t p = begin;
  while (p < size && IsBlank(text[p])) ++p;
  for (size_t i = 0; i < wanted.size(); ++i, ++p) {
    if (p >= size || IsBreak(text[p])) return KeyMatch::kNo;
    if (text[p] == 0) return KeyMatch::kUnsure;
    if (AsciiUpper(Unit(text[p])) != AsciiUpper(wanted[i])) return KeyMatch::kNo;
  }
  while (p < size && IsBlank(text[p])) ++p;
  if (p >= size || IsBreak(text[p])) return KeyMatch::kNoValue;
  if (text[p] == 0) return KeyMatch::kUnsure;
  if (text[p] != '=') return KeyMatch::kNo;  // the name goes on
  *value = ValueAt(text, p + 1);
  return KeyMatch::kValue;
}

// A key line by the full rules, for the lines a one-pass match is unsure of.
template <class C>
KeyMatch MatchKeyLineFully(View<C> text, size_t begin, ZELStringView wanted, View<C>* value) {
  View<C> line = Trim(LineAt(text, begin, text.size()));
  if (!SameNameIgnoringAsciiCase(KeyName(line), wanted)) return KeyMatch::kNo;
  size_t equals = line.find('=');
  if (equals == View<C>::npos) return KeyMatch::kNoValue;
  *value = CutAtNul(Trim(line.substr(equals + 1)));
  return KeyMatch::kValue;
}

// The first of a section's key records (sorted by hash) whose hash is not
// below `hash`: a few are read in turn, more are searched.
template <class Record>
const Record* FirstOfHash(const Record* begin, const Record* end, uint32_t hash) {
  if (end - begin > 16)
    return std::lower_bound(begin, end, hash,
                            [](const Record& record, uint32_t h) { return record.hash < h; });
  while (begin != end && begin->hash < hash) ++begin;
  return begin;
}

}  // namespace

template <class C>
bool ProfileDocument::FindValueIn(std::basic_string_view<C> text, const Section& section,
                                  const ZELString& key, std::basic_string_view<C>* value) const {
  uint32_t hash;
  if (!HashPlainName(key, &hash)) return FindQueriedValueIn(text, section, QueryName(key), value);
  const KeyRecord* end = keys_.data() + section.keys_end;
  for (const KeyRecord* it = FirstOfHash(keys_.data() + section.keys_begin, end, hash);
       it != end && it->hash == hash; ++it) {
    KeyMatch match = MatchPlainKeyLine(text, it->line_begin, key, value);
    if (match == KeyMatch::kUnsure) match = MatchKeyLineFully(text, it->line_begin, key, value);
    if (match == KeyMatch::kNo) continue;  // another name, same hash
    return match == KeyMatch::kValue;      // else a key without a value
  }
  return false;
}

template <class C>
bool ProfileDocument::FindQueriedValueIn(std::basic_string_view<C> text, const Section& section,
                                         ZELStringView wanted,
                                         std::basic_string_view<C>* value) const {
  uint32_t hash = HashName(wanted);
  const KeyRecord* end = keys_.data() + section.keys_end;
  // A name with '=' or a break is never a key's: only the full rules say so.
  static constexpr ZELCHAR kNotInPlainNames[] = {'=', '\r', '\n', 0};
  const bool plain = wanted.find_first_of(kNotInPlainNames) == ZELStringView::npos;
  for (const KeyRecord* it = FirstOfHash(keys_.data() + section.keys_begin, end, hash);
       it != end && it->hash == hash; ++it) {
    KeyMatch match = plain ? MatchKeyLine(text, it->line_begin, wanted, value) : KeyMatch::kUnsure;
    if (match == KeyMatch::kUnsure) match = MatchKeyLineFully(text, it->line_begin, wanted, value);
    if (match == KeyMatch::kNo) continue;
    return match == KeyMatch::kValue;
  }
  return false;
}

bool ProfileDocument::FindValueIn(const Section& section, const ZELString& key,
                                  ZELString* value) const {
  if (ascii_) {
    std::string_view found;
    if (!FindValueIn(std::string_view(ascii_text_), section, key, &found)) return false;
    value->assign(found.begin(), found.end());
    return true;
  }
  ZELStringView found;
  if (!FindValueIn(ZELStringView(text_), section, key, &found)) return false;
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
      if (FindValueIn(std::string_view(ascii_text_), *section, key, &value))
        return CopyValue(value, buffer, buffer_chars);
    } else {
      ZELStringView value;
      if (FindValueIn(ZELStringView(text_), *section, key, &value))
        return CopyValue(value, buffer, buffer_chars);
    }
  }
  return CopyValue(PrepareDefault(default_text), buffer, buffer_chars);
}

uint32_t ProfileDocument::ReadIntIn(const Section* section, const ZELString& key,
                                    int32_t default_value) const {
  // The default text is empty, so an absent key gives the default number.
  if (section != nullptr) {
    if (ascii_) {
      std::string_view value;
      if (FindValueIn(std::string_view(ascii_text_), *section, key, &value))
        return IntegerOfValue(value, default_value);
    } else {
      ZELStringView value;
      if (FindValueIn(ZELStringView(text_), *section, key, &value))
        return IntegerOfValue(value, default_value);
    }
  }
  return static_cast<uint32_t>(default_value);
}

size_t ProfileDocument::memory_bytes() const {
  return sizeof(*this) + text_.capacity() * sizeof(ZELCHAR) + ascii_text_.capacity() +
         slots_.capacity() * sizeof(uint64_t) + keys_.capacity() * sizeof(KeyRecord);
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
  // No file reads as an empty one: the default.
  if (document == nullptr) return static_cast<uint32_t>(default_value);
  ProfileDocument::Section found{};
  return document->ReadIntIn(document->FindSection(section, &found) ? &found : nullptr, key,
                             default_value);
}

uint32_t ReadProfileTextIn(const ProfileDocument& document, const ProfileDocument::Section* section,
                           const ZELString& key, const ZELString& default_text, ZELCHAR* buffer,
                           uint32_t buffer_chars) {
  return document.ReadTextIn(section, key, default_text, buffer, buffer_chars);
}

uint32_t ReadProfileIntIn(const ProfileDocument& document, const ProfileDocument::Section* section,
                          const ZELString& key, int32_t default_value) {
  return document.ReadIntIn(section, key, default_value);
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

uint32_t ParseProfileInteger(ZELStringView text) { return ParseInteger(text); }

}  // namespace dezodi::platform
