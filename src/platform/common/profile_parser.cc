#include "platform/common/profile_parser.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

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
bool IsBlank(C unit) {
  return IsSpace(unit) && !IsBreak(unit);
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

// Inline even where it is used often: a call costs as much as comparing a
// short name.
template <class C, class N>
inline __attribute__((always_inline)) bool SameNameIgnoringAsciiCase(View<C> a, View<N> b) {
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

// The hash of any name: for the index and for the queries that go by the
// full rules. Whole blocks are loaded as words; a short name is put
// together one unit at a time.
template <class C>
uint32_t HashName(View<C> name) {
  const size_t n = name.size();
  uint64_t hash = 0;
  if (n < 4) {
    uint64_t word = 0;
    for (size_t i = 0; i < n; ++i) word |= uint64_t{Unit(name[i])} << (16 * i);
    return FinishHash(MixBlock(hash, word), n);
  }
  for (size_t at = 0; at + 4 < n; at += 4) hash = MixBlock(hash, LoadBlock(name.data() + at));
  return FinishHash(MixBlock(hash, LoadBlock(name.data() + n - 4)), n);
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

// Starts fetching the lines of p[0, count), at most `max_lines` of them:
// what a lookup may read next, fetched at once rather than one wait after
// another.
template <class T>
void PrefetchLines(const T* p, size_t count, size_t max_lines) {
  constexpr size_t kPerLine = kLineBytes / sizeof(T);
  for (size_t at = 0; at < count && max_lines > 0; at += kPerLine, --max_lines)
    __builtin_prefetch(p + at);
}

// The bits needed for the numbers 0 to `limit`.
uint32_t BitsFor(size_t limit) {
  uint32_t bits = 0;
  while (bits < 64 && (limit >> bits) != 0) ++bits;
  return bits;
}

// The first '[' in text[from, end), or end.
size_t FindOpenBracket(std::string_view text, size_t from, size_t end) {
  const void* at = std::memchr(text.data() + from, '[', end - from);
  return at ? static_cast<size_t>(static_cast<const char*>(at) - text.data()) : end;
}

size_t FindOpenBracket(ZELStringView text, size_t from, size_t end) {
  while (from < end && text[from] != '[') ++from;
  return from;
}

// Calls on_header(line_begin, line_end, name) for each header line of the
// text, in order. A header line starts with '[' after its blanks, so only
// the '[' characters are looked at, and the lines around them: a file of
// keys costs about a search for one character.
template <class C, class OnHeader>
void ForEachHeader(View<C> text, const OnHeader& on_header) {
  const size_t size = text.size();
  size_t from = 0;
  while (from < size) {
    const size_t bracket = FindOpenBracket(text, from, size);
    if (bracket == size) return;
    size_t line_begin = bracket;
    while (line_begin > 0 && IsBlank(text[line_begin - 1])) --line_begin;
    from = bracket + 1;
    if (line_begin > 0 && !IsBreak(text[line_begin - 1])) continue;  // inside a line
    size_t line_end = from;
    while (line_end < size && !IsBreak(text[line_end])) ++line_end;
    from = line_end;
    View<C> name;
    if (HeaderName(Trim(text.substr(line_begin, line_end - line_begin)), &name))
      on_header(line_begin, line_end, name);
  }
}

}  // namespace

// The key indexes belong to the document: a move takes them along.
ProfileDocument::ProfileDocument(ProfileDocument&& other) noexcept { *this = std::move(other); }

ProfileDocument& ProfileDocument::operator=(ProfileDocument&& other) noexcept {
  if (this == &other) return *this;
  ReleaseKeys();
  ascii_ = other.ascii_;
  ascii_text_ = std::move(other.ascii_text_);
  text_ = std::move(other.text_);
  sections_ = std::move(other.sections_);
  slots_ = std::move(other.slots_);
  other.slots_.clear();
  nameless_keys_ = std::exchange(other.nameless_keys_, nullptr);
  key_bytes_ = std::exchange(other.key_bytes_, 0);
  section_shift_ = other.section_shift_;
  name_bits_ = other.name_bits_;
  name_mask_ = other.name_mask_;
  section_mask_ = other.section_mask_;
  tag_mask_ = other.tag_mask_;
  return *this;
}

ProfileDocument::~ProfileDocument() { ReleaseKeys(); }

void ProfileDocument::ReleaseKeys() {
  for (Slot& slot : slots_) delete[] std::exchange(slot.keys, nullptr);
  delete[] std::exchange(nameless_keys_, nullptr);
  key_bytes_ = 0;
}

void ProfileDocument::SizeSlotFields(size_t text_size) {
  // Offsets into the text and section numbers are 32-bit, so the fields
  // take at most 64 bits together; the tag is what room is left (none at
  // worst: the name is compared anyway). There are fewer sections than the
  // text has units.
  name_bits_ = std::min<uint32_t>(BitsFor(text_size), 32);
  const uint32_t section_bits = name_bits_;
  name_mask_ = (uint64_t{1} << name_bits_) - 1;
  section_mask_ = (uint64_t{1} << section_bits) - 1;
  tag_mask_ = ~(name_mask_ | (section_mask_ << name_bits_));
}

ProfileDocument::SlotFields ProfileDocument::FieldsOf(uint64_t fields) const {
  return SlotFields{static_cast<uint32_t>(fields & name_mask_),
                    static_cast<uint32_t>((fields >> name_bits_) & section_mask_)};
}

ProfileDocument::SectionHead ProfileDocument::HeadOf(const KeyRecord* keys) {
  SectionHead result;
  std::memcpy(&result, keys, sizeof result);
  return result;
}

size_t ProfileDocument::FirstSlot(uint32_t hash) const {
  // The top bits of a multiplicative mix: the low bits of the name hash
  // alone vary little between names that differ in their last digits.
  return static_cast<size_t>((uint64_t{hash * 0x9E3779B1u}) >> section_shift_);
}

template <class C, class N>
ProfileDocument::Slot* ProfileDocument::Locate(std::basic_string_view<C> text,
                                               std::basic_string_view<N> name,
                                               uint32_t hash) const {
  if (slots_.empty()) return nullptr;
  const size_t mask = slots_.size() - 1;
  const uint64_t tag = (uint64_t{hash} << 32) & tag_mask_;
  for (size_t i = FirstSlot(hash);; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (slot.fields == 0) return nullptr;  // the table is never full
    if ((slot.fields & tag_mask_) != tag) continue;
    const SlotFields fields = FieldsOf(slot.fields);
    const KeyRecord* keys = __atomic_load_n(&slot.keys, __ATOMIC_ACQUIRE);
    // In a large file the name, the section's first lines and its keys are
    // all far from the table: fetched together, they cost one wait, not
    // several.
    const size_t body = fields.name_begin;
    __builtin_prefetch(text.data() + std::min(body + kLineBytes, text.size()));
    __builtin_prefetch(text.data() + std::min(body + 2 * kLineBytes, text.size()));
    uint32_t name_size;
    if (keys != nullptr) {
      PrefetchLines(keys, 3 * kLineBytes / sizeof(KeyRecord), 3);
      name_size = HeadOf(keys).name_size;
    } else {
      name_size = sections_[fields.section].name_size;
    }
    if (name_size == name.size() && SameNameIgnoringAsciiCase(text.substr(body, name_size), name))
      return &slot;
  }
}

void ProfileDocument::AddSection(const SectionLines& lines) {
  auto fields_of = [this](const SectionLines& s, uint32_t number) {
    return ((uint64_t{s.hash} << 32) & tag_mask_) | (uint64_t{number} << name_bits_) | s.name_begin;
  };
  const uint32_t number = static_cast<uint32_t>(sections_.size());
  sections_.push_back(lines);
  // Grown by doubling, at most 3/4 used: a lookup rarely goes past its
  // first slot. The nameless section is not in the table.
  const size_t in_table = sections_.size() - 1;
  if (in_table * 4 > slots_.size() * 3) {
    slots_.assign(slots_.empty() ? 16 : slots_.size() * 2, Slot{0, nullptr});
    section_shift_ = 32;
    for (size_t slots = slots_.size(); slots > 1; slots /= 2) --section_shift_;
    const size_t mask = slots_.size() - 1;
    for (uint32_t kept = 1; kept < number; ++kept) {
      size_t i = FirstSlot(sections_[kept].hash);
      while (slots_[i].fields != 0) i = (i + 1) & mask;
      slots_[i].fields = fields_of(sections_[kept], kept);
    }
  }
  const size_t mask = slots_.size() - 1;
  size_t i = FirstSlot(lines.hash);
  while (slots_[i].fields != 0) i = (i + 1) & mask;
  slots_[i].fields = fields_of(lines, number);
}

template <class C>
void ProfileDocument::Index(std::basic_string_view<C> text) {
  SizeSlotFields(text.size());
  auto offset = [&text](View<C> part) { return static_cast<uint32_t>(part.data() - text.data()); };
  sections_.push_back(SectionLines{0, 0, 0, static_cast<uint32_t>(text.size()), 0});
  // The section read (none: SIZE_MAX): the keys of one that can never be
  // found (no name, or a name an earlier section has) are not kept, but
  // every header ends the section before it.
  size_t open = 0;
  ForEachHeader(text, [&](size_t line_begin, size_t line_end, View<C> name) {
    if (open != SIZE_MAX) sections_[open].body_end = static_cast<uint32_t>(line_begin);
    open = SIZE_MAX;
    if (name.empty()) return;
    const uint32_t hash = HashName(name);
    if (Locate(text, name, hash) != nullptr) return;
    AddSection(SectionLines{offset(name), static_cast<uint32_t>(name.size()),
                            static_cast<uint32_t>(line_end), static_cast<uint32_t>(text.size()),
                            hash});
    open = sections_.size() - 1;
  });
  if (sections_.capacity() - sections_.size() > sections_.size() / 4) sections_.shrink_to_fit();
}

template <class C>
const ProfileDocument::KeyRecord* ProfileDocument::KeysOf(std::basic_string_view<C> text,
                                                          uint32_t number, KeyRecord** keys) const {
  if (KeyRecord* built = __atomic_load_n(keys, __ATOMIC_ACQUIRE)) return built;
  const SectionLines& lines = sections_[number];
  std::vector<KeyRecord> records;
  // About one key line in 16 units; the index is copied to its size below.
  records.reserve(std::min<size_t>((lines.body_end - lines.body_begin) / 16 + 1, 4096));
  // Each key line in one pass: its first unit that is no blank (and no
  // break) starts it; its name runs to the first '=' or the line's end,
  // without the blanks before it, and ends at its first NUL.
  const size_t end = lines.body_end;
  size_t pos = lines.body_begin;
  for (;;) {
    while (pos < end && IsSpace(text[pos])) ++pos;
    if (pos == end) break;
    const size_t line_begin = pos;
    size_t name_end = SIZE_MAX, nul = SIZE_MAX;
    // Units above '=' (most of a name) are none of the three looked for.
    for (; pos < end && (Unit(text[pos]) > '=' || !IsBreak(text[pos])); ++pos) {
      if (Unit(text[pos]) > '=') continue;
      if (text[pos] == '=') {
        name_end = pos;
        break;
      }
      if (text[pos] == C(0) && nul == SIZE_MAX) nul = pos;
    }
    // After the '=' only the line's end matters.
    if (name_end != SIZE_MAX) {
      ++pos;
      while (pos < end && (Unit(text[pos]) > '\r' || !IsBreak(text[pos]))) ++pos;
    }
    if (name_end == SIZE_MAX) name_end = pos;
    while (name_end > line_begin && IsSpace(text[name_end - 1])) --name_end;
    name_end = std::min(name_end, nul);
    records.push_back(KeyRecord{HashName(text.substr(line_begin, name_end - line_begin)),
                                static_cast<uint32_t>(line_begin)});
  }
  // Stable, so records of one hash stay in file order: the first match of a
  // lookup is the first in the file. Most sections have a few dozen keys,
  // for which moving each into place costs less than a merge sort.
  auto by_hash = [](const KeyRecord& a, const KeyRecord& b) { return a.hash < b.hash; };
  if (records.size() <= 32) {
    for (size_t i = 1; i < records.size(); ++i) {
      const KeyRecord record = records[i];
      size_t j = i;
      for (; j > 0 && by_hash(record, records[j - 1]); --j) records[j] = records[j - 1];
      records[j] = record;
    }
  } else {
    std::stable_sort(records.begin(), records.end(), by_hash);
  }
  SectionHead head{lines.name_size, static_cast<uint32_t>(records.size()), 0, 0};
  if (number + 1 < sections_.size()) {
    head.next_hash = sections_[number + 1].hash;
    head.next_name_begin = sections_[number + 1].name_begin;
  }
  const size_t count = kHeadRecords + records.size();
  KeyRecord* fresh = new KeyRecord[count];
  std::memcpy(fresh, &head, sizeof head);
  std::copy(records.begin(), records.end(), fresh + kHeadRecords);
  KeyRecord* expected = nullptr;
  if (!__atomic_compare_exchange_n(keys, &expected, fresh, false, __ATOMIC_ACQ_REL,
                                   __ATOMIC_ACQUIRE)) {
    delete[] fresh;  // another thread built it first
    return expected;
  }
  __atomic_fetch_add(&key_bytes_, count * sizeof(KeyRecord), __ATOMIC_RELAXED);
  return fresh;
}

template <class C>
bool ProfileDocument::FindBody(std::basic_string_view<C> text, const ZELString& section,
                               Section* found) const {
  ZELStringView name(section);
  uint32_t hash;
  const KeyRecord* keys;
  if (!HashPlainName(name, &hash)) {
    name = QueryName(section);
    if (name.empty()) {
      if (sections_.empty()) {  // a document never parsed: no text, no keys
        *found = Section{nullptr, nullptr};
        return true;
      }
      keys = KeysOf(text, 0, &nameless_keys_);
      *found = Section{keys + kHeadRecords, keys + kHeadRecords + HeadOf(keys).key_count};
      return true;
    }
    hash = HashName(name);
  }
  Slot* slot = Locate(text, name, hash);
  if (slot == nullptr) return false;
  keys = KeysOf(text, FieldsOf(slot->fields).section, &slot->keys);
  const SectionHead head = HeadOf(keys);
  *found = Section{keys + kHeadRecords, keys + kHeadRecords + head.key_count};
  // A lookup among the keys goes where their hashes lead: the lines it may
  // need, fetched now, arrive together.
  if (head.key_count > kLineBytes / sizeof(KeyRecord))
    PrefetchLines(found->keys_begin, head.key_count, 16);
  // And the section after it in the file, which is often read next.
  if (head.next_name_begin != 0) {
    __builtin_prefetch(slots_.data() + FirstSlot(head.next_hash));
    __builtin_prefetch(text.data() + head.next_name_begin);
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

// The value of a key line from just after its '=': trimmed, cut at a NUL
// (a NUL is no space, so it ends the value before any trailing blanks).
template <class C>
View<C> ValueAt(View<C> text, size_t begin) {
  const size_t size = text.size();
  // Most values start right after the '='.
  while (begin < size && Unit(text[begin]) <= 0x20 && IsBlank(text[begin])) ++begin;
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
  // Most lines have no blanks around their '='.
  if (p < size && text[p] == '=') {
    *value = ValueAt(text, p + 1);
    return KeyMatch::kValue;
  }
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
// below `hash`. The hashes are spread evenly, so the record at the hash's
// share of the way is within a step or two of it as a rule; a walk from
// there finds it (a bad spread costs steps, never a wrong answer).
template <class Record>
const Record* FirstOfHash(const Record* begin, const Record* end, uint32_t hash) {
  const size_t count = static_cast<size_t>(end - begin);
  const Record* at = begin + static_cast<size_t>((uint64_t{hash} * count) >> 32);
  while (at != begin && at[-1].hash >= hash) --at;
  while (at != end && at->hash < hash) ++at;
  return at;
}

}  // namespace

template <class C>
bool ProfileDocument::FindValueIn(std::basic_string_view<C> text, const Section& section,
                                  const ZELString& key, std::basic_string_view<C>* value) const {
  uint32_t hash;
  if (!HashPlainName(key, &hash)) return FindQueriedValueIn(text, section, QueryName(key), value);
  const KeyRecord* end = section.keys_end;
  for (const KeyRecord* it = FirstOfHash(section.keys_begin, end, hash);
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
  const KeyRecord* end = section.keys_end;
  // A name with '=' or a break is never a key's: only the full rules say so.
  static constexpr ZELCHAR kNotInPlainNames[] = {'=', '\r', '\n', 0};
  const bool plain = wanted.find_first_of(kNotInPlainNames) == ZELStringView::npos;
  for (const KeyRecord* it = FirstOfHash(section.keys_begin, end, hash);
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
         sections_.capacity() * sizeof(SectionLines) + slots_.capacity() * sizeof(Slot) +
         __atomic_load_n(&key_bytes_, __ATOMIC_RELAXED);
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
