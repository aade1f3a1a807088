// Private-profile (INI) files parsed from bytes, and the keyed reading rules
// of GetPrivateProfileStringW / GetPrivateProfileIntW applied to them, as
// tests/data/conformance/ini records them. Pure: no file access, so it can
// be tested and fuzzed on strings; the file layer decides whether a path
// gave a document, no file, or a file that cannot be opened.
#ifndef DEZODI_PLATFORM_COMMON_PROFILE_PARSER_H_
#define DEZODI_PLATFORM_COMMON_PROFILE_PARSER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dezodi/dezodi.h"
#include "platform/text.h"

namespace dezodi::platform {

// The file's lines, with the rules:
// - a line ends at any run of CR and LF; lines are trimmed of U+0009-U+000D,
//   U+001A and U+0020; blank lines are ignored;
// - a trimmed line that starts with '[' and has a ']' after it is a section
//   header; the name runs to the last ']' and is trimmed; the rest of the
//   line is ignored. A '[' line without ']' is an ordinary key line;
// - any other line is a key: name up to the first '=', value after it, both
//   trimmed; a line without '=' is a key without a value;
// - every name and value ends at its first NUL;
// - there is no comment syntax; lines before the first header form a
//   nameless section, and a "[]" section can never be reached.
// Memory is the text (one byte a character when the file is all ASCII, else two), 20 bytes per
// section that can be found and a 16-byte slot of an open-addressing table of the first section of
// each name (3/8 to 3/4 used). A section's keys are indexed the first time it is found (8 bytes
// per key line, 16 ahead of them): a large file costs one look for its headers when it is read,
// and each section only what is read of it. A lookup is one probe as a rule, then a search among
// the section's keys.
class ProfileDocument {
 public:
  // Only this many bytes of a file are read; the rest is ignored.
  static constexpr size_t kMaxBytes = size_t{1} << 30;

  // A key line of a section's index: the hash of its folded name and where
  // the line starts, after its leading blanks.
  struct KeyRecord {
    uint32_t hash;
    uint32_t line_begin;
  };
  // Where a section found by FindSection has its keys, by hash. Only valid
  // while the document that found it lives.
  struct Section {
    const KeyRecord* keys_begin;
    const KeyRecord* keys_end;
  };

  ProfileDocument() = default;
  ProfileDocument(ProfileDocument&& other) noexcept;
  ProfileDocument& operator=(ProfileDocument&& other) noexcept;
  ProfileDocument(const ProfileDocument&) = delete;
  ProfileDocument& operator=(const ProfileDocument&) = delete;
  ~ProfileDocument();

  // Decodes (see profile_decoding.h) and parses. An 8-bit file that is all
  // ASCII keeps its bytes as its text: the same characters in half the room.
  static ProfileDocument Parse(std::string_view bytes);
  // Parses text decoded beforehand (DecodeProfileText or its 8-bit reading
  // chunk by chunk), keeping it.
  static ProfileDocument FromText(ZELString&& text);
  // Parses the bytes of an 8-bit file that IsAsciiText, keeping them.
  static ProfileDocument FromAsciiText(std::string&& text);
  static bool IsAsciiText(std::string_view bytes);

  // The value of `key` in the first section named `section` (later sections
  // of the same name are never searched; the first matching key wins).
  // Both names are cut at a NUL, trimmed and compared ignoring ASCII case
  // only. False when the section or key is absent or the key has no value;
  // the value is copied to `value`.
  bool FindValue(const ZELString& section, const ZELString& key, ZELString* value) const;
  // The two steps of FindValue, for a reader that asks one section for
  // several keys.
  bool FindSection(const ZELString& section, Section* found) const;
  bool FindValueIn(const Section& section, const ZELString& key, ZELString* value) const;
  // ReadProfileText in a section found beforehand (null: none).
  uint32_t ReadTextIn(const Section* section, const ZELString& key, const ZELString& default_text,
                      ZELCHAR* buffer, uint32_t buffer_chars) const;
  // ReadProfileInt in a section found beforehand (null: none), read from
  // the value where it lies.
  uint32_t ReadIntIn(const Section* section, const ZELString& key, int32_t default_value) const;

  // The file's bytes when it was all ASCII (they are its text), else null.
  const std::string* ascii_text() const { return ascii_ ? &ascii_text_ : nullptr; }

  // Heap bytes held, for cache budgets; it grows as sections are first
  // found.
  size_t memory_bytes() const;

 private:
  // What comes before a section's keys in its index, in the room of two key
  // records: what a lookup needs besides the slot, and where the next
  // section of the file is (a reader often goes through the sections in
  // file order, and can fetch that one early).
  struct SectionHead {
    uint32_t name_size;
    uint32_t key_count;
    uint32_t next_hash;        // of the next section's name
    uint32_t next_name_begin;  // 0: no next section (a name never starts the text)
  };
  static constexpr uint32_t kHeadRecords = sizeof(SectionHead) / sizeof(KeyRecord);
  // A section that can be found (the first of its name), or the nameless
  // one: its name and the lines of its keys, up to the next header.
  struct SectionLines {
    uint32_t name_begin;
    uint32_t name_size;
    uint32_t body_begin;
    uint32_t body_end;
    uint32_t hash;
  };
  // A slot of the section table: a word of three fields (the name's place
  // in the text in name_bits_ bits, never 0 as a free slot is 0; then the
  // section's number in sections_; then as many of the top bits of the
  // name's hash as room is left, tag_mask_), and the section's key index
  // once it is built (its head, then its records by hash): in the same line
  // as the slot, so a lookup waits for no more than it did with an index
  // built ahead. The fields are as wide as the text needs, so the table
  // stays small enough for the cache.
  struct Slot {
    uint64_t fields;
    KeyRecord* keys;  // null until built; set once, atomically
  };
  struct SlotFields {
    uint32_t name_begin;
    uint32_t section;
  };
  void ReleaseKeys();
  SlotFields FieldsOf(uint64_t fields) const;
  static SectionHead HeadOf(const KeyRecord* keys);
  // Sets the field widths for a text of `text_size` units.
  void SizeSlotFields(size_t text_size);

  // The first slot to probe for a hash.
  size_t FirstSlot(uint32_t hash) const;
  // The slot of the section named `name` (of the hash given), or null when
  // the table has none of the name.
  template <class C, class N>
  Slot* Locate(std::basic_string_view<C> text, std::basic_string_view<N> name, uint32_t hash) const;
  void AddSection(const SectionLines& lines);
  // The key index of section `number`, built and published into `*keys`
  // at its first use (two threads may build it at once: one index wins).
  template <class C>
  const KeyRecord* KeysOf(std::basic_string_view<C> text, uint32_t number, KeyRecord** keys) const;
  template <class C>
  bool FindBody(std::basic_string_view<C> text, const ZELString& section, Section* found) const;
  template <class C>
  bool FindValueIn(std::basic_string_view<C> text, const Section& section, const ZELString& key,
                   std::basic_string_view<C>* value) const;
  template <class C>
  bool FindQueriedValueIn(std::basic_string_view<C> text, const Section& section,
                          ZELStringView wanted, std::basic_string_view<C>* value) const;
  // Finds the sections of the text: its header lines alone are looked at.
  template <class C>
  void Index(std::basic_string_view<C> text);

  // The text: the bytes of an all-ASCII file (ascii_), else UTF-16.
  bool ascii_ = false;
  std::string ascii_text_;
  ZELString text_;
  // The nameless section (lines before the first header), then the kept
  // sections in file order.
  std::vector<SectionLines> sections_;
  // The first section of each folded name, by hash (a power of two of
  // slots, at most 3/4 used, linear probing). Mutable for the key indexes
  // built as sections are found.
  mutable std::vector<Slot> slots_;
  mutable KeyRecord* nameless_keys_ = nullptr;  // the nameless section's index, once built
  mutable size_t key_bytes_ = 0;                // of the indexes built so far (atomic)
  int section_shift_ = 32;  // 32 - log2 of the slots: a hash's first slot is its top bits
  uint32_t name_bits_ = 0;
  uint64_t name_mask_ = 0;
  uint64_t section_mask_ = 0;  // of the section field, shifted down
  uint64_t tag_mask_ = 0;
};

// GetPrivateProfileStringW over a parsed file; `document` null stands for a
// file that does not exist (which reads as an empty one). The value found,
// or else the default (cut at a NUL, trailing U+0020 removed but one kept
// when it is all spaces), loses a matching pair of enclosing quotes (" or ')
// and is cut to buffer_chars - 1 characters and terminated; a value cut
// inside its quotes keeps the closing character unless the buffer holds all
// but one character of the quoted text. Returns the characters written
// before the terminator. buffer_chars 0 or a null buffer: returns 0 and
// writes nothing.
uint32_t ReadProfileText(const ProfileDocument* document, const ZELString& section,
                         const ZELString& key, const ZELString& default_text, ZELCHAR* buffer,
                         uint32_t buffer_chars);

// GetPrivateProfileIntW over a parsed file (`document` null: no file). The
// text is read as above with default "" into 30 characters; an empty text
// gives `default_value` as unsigned, anything else ParseProfileInteger.
uint32_t ReadProfileInt(const ProfileDocument* document, const ZELString& section,
                        const ZELString& key, int32_t default_value);

// The same two reads in a section found beforehand in `document` (null:
// the document has no such section).
uint32_t ReadProfileTextIn(const ProfileDocument& document, const ProfileDocument::Section* section,
                           const ZELString& key, const ZELString& default_text, ZELCHAR* buffer,
                           uint32_t buffer_chars);
uint32_t ReadProfileIntIn(const ProfileDocument& document, const ProfileDocument::Section* section,
                          const ZELString& key, int32_t default_value);

// A path that exists but cannot be opened (a directory, a missing directory
// on the way, no permission): the default, trailing spaces removed as above
// but quotes kept, cut and terminated like a value.
uint32_t ReadUnopenableProfileText(const ZELString& default_text, ZELCHAR* buffer,
                                   uint32_t buffer_chars);

// The same for integers: always `default_value` as unsigned.
uint32_t ReadUnopenableProfileInt(int32_t default_value);

// The number at the start of `text`: characters up to U+0020 skipped, one
// optional sign, then the prefixes 0x, 0o and 0b (lower case only) for hex,
// octal and binary, decimal otherwise; digits up to the first character
// that is not one of the base. No digits give 0. The value wraps modulo
// 2^32; a minus sign negates it in two's complement.
uint32_t ParseProfileInteger(ZELStringView text);

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_COMMON_PROFILE_PARSER_H_
