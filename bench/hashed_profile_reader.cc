#include "bench/hashed_profile_reader.h"

#include <fstream>
#include <iterator>
#include <string_view>

namespace dezodi::bench {
namespace {

char Fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// A name of at most this many characters is folded on the stack.
constexpr size_t kMaxName = 128;

}  // namespace

// FNV-1a: one multiply per character, as cheap as a hash of the whole name
// gets.
uint32_t HashedProfileReader::Hash(const char* name, size_t size) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < size; ++i) h = (h ^ static_cast<unsigned char>(name[i])) * 16777619u;
  return h;
}

HashedProfileReader::HashedProfileReader(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  text_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  struct Key {
    uint32_t hash, name_begin, name_size, value_begin;
  };
  std::vector<Key> keys;
  std::string section;
  size_t at = 0;
  while (at < text_.size()) {
    size_t end = text_.find('\n', at);
    if (end == std::string::npos) end = text_.size();
    std::string_view line = Trimmed(std::string_view(text_).substr(at, end - at));
    if (!line.empty() && line.front() == '[') {
      const size_t close = line.find(']');
      section.clear();
      for (char c :
           Trimmed(line.substr(1, close == std::string_view::npos ? line.npos : close - 1)))
        section += Fold(c);
      section += '\n';
    } else if (const size_t eq = line.find('='); eq != std::string_view::npos) {
      const uint32_t begin = static_cast<uint32_t>(names_.size());
      names_ += section;
      for (char c : Trimmed(line.substr(0, eq))) names_ += Fold(c);
      const uint32_t size = static_cast<uint32_t>(names_.size()) - begin;
      const size_t value = static_cast<size_t>(line.data() - text_.data()) + eq + 1;
      keys.push_back(
          {Hash(names_.data() + begin, size), begin, size, static_cast<uint32_t>(value)});
    }
    at = end + 1;
  }
  size_t slots = 16;
  while (slots < keys.size() * 2) slots *= 2;
  slots_.assign(slots, Entry{});
  mask_ = static_cast<uint32_t>(slots - 1);
  for (const Key& k : keys) {
    uint32_t i = k.hash & mask_;
    bool taken = false;
    for (; slots_[i].name_size != 0; i = (i + 1) & mask_) {
      const Entry& e = slots_[i];
      if (e.hash == k.hash && e.name_size == k.name_size &&
          names_.compare(e.name_begin, e.name_size, names_, k.name_begin, k.name_size) == 0) {
        taken = true;  // the first of a name wins
        break;
      }
    }
    if (!taken) slots_[i] = Entry{k.hash, k.name_begin, k.name_size, k.value_begin};
  }
  ok_ = true;
}

uint32_t HashedProfileReader::ReadInt(const ZELString& section, const ZELString& key,
                                      int32_t default_value) const {
  char name[kMaxName];
  size_t size = 0;
  if (section.size() + key.size() + 1 > kMaxName) return static_cast<uint32_t>(default_value);
  for (ZELCHAR c : section) name[size++] = Fold(static_cast<char>(c));
  name[size++] = '\n';
  for (ZELCHAR c : key) name[size++] = Fold(static_cast<char>(c));
  const uint32_t hash = Hash(name, size);
  for (uint32_t i = hash & mask_; slots_[i].name_size != 0; i = (i + 1) & mask_) {
    const Entry& e = slots_[i];
    if (e.hash != hash || e.name_size != size ||
        names_.compare(e.name_begin, e.name_size, name, size) != 0)
      continue;
    uint32_t value = 0;
    for (size_t at = e.value_begin; at < text_.size() && text_[at] >= '0' && text_[at] <= '9'; ++at)
      value = value * 10 + static_cast<uint32_t>(text_[at] - '0');
    return value;
  }
  return static_cast<uint32_t>(default_value);
}

}  // namespace dezodi::bench
