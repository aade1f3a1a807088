/*
 * Parses an ini-style file into a linear-probing hash table in the constructor, then answers
 * integer and text lookups from that table. Constructor and Find must build names alike: section,
 * '\n' and key, folded to upper case and hashed with the same function. ReadInt takes the number
 * kept in the slot, while ReadText uses the slot's index to find the value's bytes in the retained
 * file text. Callers must see ok() return true before the first read, because Find probes slots_
 * without checking that it was filled.
 */
#include "bench/hashed_profile_reader.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

namespace dezodi::bench {
namespace {

char Fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // The file is read in binary mode, so CRLF lines still carry their '\r' here.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// Stops at the first non-digit: "12ab" gives 12, and "-5" or an empty value gives 0. Larger
// numbers wrap modulo 2^32.
uint32_t Number(std::string_view digits) {
  uint32_t value = 0;
  for (size_t i = 0; i < digits.size() && digits[i] >= '0' && digits[i] <= '9'; ++i)
    value = value * 10 + static_cast<uint32_t>(digits[i] - '0');
  return value;
}

}  // namespace

// FNV-1a: one multiply per character, as cheap as a hash of the whole name
// gets.
template <size_t kSlotBytes>
uint32_t BasicHashedProfileReader<kSlotBytes>::Hash(const char* name, size_t size) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < size; ++i) h = (h ^ static_cast<unsigned char>(name[i])) * 16777619u;
  return h;
}

template <size_t kSlotBytes>
BasicHashedProfileReader<kSlotBytes>::BasicHashedProfileReader(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  text_.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string& text = text_;
  struct Key {
    std::string name;
    uint32_t value;
    TextValue text;
  };
  std::vector<Key> keys;
  std::string section;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string_view line = Trimmed(std::string_view(text).substr(at, end - at));
    at = end + 1;
    if (!line.empty() && line.front() == '[') {
      // Without a ']' the rest of the line is the section name. In "[Section7]" close is 9, so 8
      // characters are taken.
      const size_t close = line.find(']');
      section.clear();
      for (char c :
           Trimmed(line.substr(1, close == std::string_view::npos ? line.npos : close - 1)))
        section += Fold(c);
      // A line can't contain '\n', so section "AB" with key "C" never equals "A" with "BC". Keys
      // before the first header get no '\n' and can't be found.
      section += '\n';
    } else if (const size_t eq = line.find('='); eq != std::string_view::npos) {
      std::string name = section;
      for (char c : Trimmed(line.substr(0, eq))) name += Fold(c);
      // Gives up on the whole file, leaving ok_ false, since a longer name would overrun
      // Slot::name.
      if (name.size() > kMaxName) return;
      const std::string_view value = Trimmed(line.substr(eq + 1));
      keys.push_back({std::move(name), Number(value),
                      TextValue{static_cast<uint32_t>(value.data() - text.data()),
                                static_cast<uint32_t>(value.size())}});
    }
  }
  // A power of two, so that `hash & mask_` picks a slot. 12 keys fit in 16 slots (48 < 48 fails),
  // 13 need 32; the free slots left over are what end a probe.
  size_t slots = 16;
  while (slots * 3 < keys.size() * 4) slots *= 2;  // at most 3/4 used
  slots_.assign(slots, Slot{});
  texts_.assign(slots, TextValue{0, 0});
  mask_ = static_cast<uint32_t>(slots - 1);
  for (const Key& k : keys) {
    const uint32_t hash = Hash(k.name.data(), k.name.size());
    uint32_t i = hash & mask_;
    bool taken = false;
    for (; slots_[i].size != 0; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (s.hash == hash && s.size == k.name.size() &&
          std::memcmp(s.name, k.name.data(), s.size) == 0) {
        taken = true;  // the first of a name wins
        break;
      }
    }
    if (taken) continue;
    Slot& s = slots_[i];
    s.hash = hash;
    s.value = k.value;
    s.size = static_cast<uint8_t>(k.name.size());
    std::memcpy(s.name, k.name.data(), k.name.size());
    // Shares its index with slots_, which is how ReadText gets from a slot to its text.
    texts_[i] = k.text;
  }
  ok_ = true;
}

template <size_t kSlotBytes>
inline const typename BasicHashedProfileReader<kSlotBytes>::Slot*
BasicHashedProfileReader<kSlotBytes>::Find(const ZELString& section, const ZELString& key) const {
  char name[kMaxName];
  const size_t size = section.size() + 1 + key.size();
  // No stored name is this long, and the check keeps the writes below inside the buffer.
  if (size > kMaxName) return nullptr;
  size_t at = 0;
  for (ZELCHAR c : section) name[at++] = Fold(static_cast<char>(c));
  name[at++] = '\n';
  for (ZELCHAR c : key) name[at++] = Fold(static_cast<char>(c));
  const uint32_t hash = Hash(name, size);
  // Wraps from the last slot to 0. A free slot proves the name absent, because slots are never
  // emptied after construction.
  for (uint32_t i = hash & mask_; slots_[i].size != 0; i = (i + 1) & mask_) {
    const Slot& s = slots_[i];
    if (s.hash == hash && s.size == size && std::memcmp(s.name, name, size) == 0) return &s;
  }
  return nullptr;
}

template <size_t kSlotBytes>
uint32_t BasicHashedProfileReader<kSlotBytes>::ReadInt(const ZELString& section,
                                                       const ZELString& key,
                                                       int32_t default_value) const {
  const Slot* slot = Find(section, key);
  // A key that exists with a non-numeric value yields 0, not the default; a default of -1 comes
  // back as 4294967295.
  return slot != nullptr ? slot->value : static_cast<uint32_t>(default_value);
}

template <size_t kSlotBytes>
uint32_t BasicHashedProfileReader<kSlotBytes>::ReadText(const ZELString& section,
                                                        const ZELString& key,
                                                        const ZELString& default_text,
                                                        ZELCHAR* buffer,
                                                        uint32_t buffer_chars) const {
  // Must precede the subtractions below, where buffer_chars - 1 would wrap for 0.
  if (buffer == nullptr || buffer_chars == 0) return 0;
  const Slot* slot = Find(section, key);
  size_t copied;
  if (slot != nullptr) {
    const TextValue& value = texts_[static_cast<size_t>(slot - slots_.data())];
    // Leaves room for the terminator: 6 characters into a buffer of 4 copy 3.
    copied = std::min<size_t>(value.size, buffer_chars - 1);
    // Unsigned, so bytes above 127 aren't sign-extended; each byte becomes one character, with no
    // UTF-8 decoding.
    const unsigned char* from = reinterpret_cast<const unsigned char*>(text_.data()) + value.begin;
    for (size_t i = 0; i < copied; ++i) buffer[i] = from[i];
  } else {
    copied = std::min<size_t>(default_text.size(), buffer_chars - 1);
    std::copy_n(default_text.data(), copied, buffer);
  }
  buffer[copied] = 0;
  return static_cast<uint32_t>(copied);
}

// The templates' members are defined only here, so another slot size needs its own instantiation
// to link.
template class BasicHashedProfileReader<32>;
template class BasicHashedProfileReader<64>;

}  // namespace dezodi::bench
