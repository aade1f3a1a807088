#include "datafiles/function_def_loader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "datafiles/data_file_locator.h"
#include "datafiles/data_file_vocabulary.h"
#include "platform/text.h"

namespace dezodi {
namespace {

using namespace vocabulary;

constexpr std::string_view kMark(kHeaderMark);

// The place of `c` in text[begin, end), or end.
size_t Find(std::string_view text, char c, size_t begin, size_t end) {
  const void* at = std::memchr(text.data() + begin, c, end - begin);
  return at ? static_cast<size_t>(static_cast<const char*>(at) - text.data()) : end;
}

}  // namespace

struct CZELFunctionDefLoader::SideKeys {
  const ZELString& count;
  const ZELString& label;
  const ZELString& option;
};

// One parameter's choices. The option default is 0 here; the default value
// reader reads the same keys with 999.
void CZELFunctionDefLoader::ReadChoices(const ZELString& file, const ZELString& strings_file,
                                        const ZELString& section, const SideKeys& side,
                                        ZELValueArray& options, ZELStringArray& labels) {
  platform::ProfileReader& profile = platform_.profile();
  // A corrupt count (say 2147483647) would otherwise read keys for hours and
  // then exhaust the heap; no real parameter comes near kMaxEntries choices.
  const int32_t count = std::min(
      static_cast<int32_t>(profile.ReadProfileInt(section, side.count, 0, file)), kMaxEntries);
  if (count > 0) {
    labels.reserve(labels.size() + static_cast<size_t>(count));
    options.reserve(options.size() + static_cast<size_t>(count));
  }
  for (int32_t i = 0; i < count; ++i) {
    ReadProfileText256(profile, section, key_.Of(side.label, i), Wide<kEndOfList>(), file,
                       &label_key_);
    labels.push_back(ReadProfileText256(profile, Wide<kLabelSection>(), label_key_,
                                        Wide<kEndOfList>(), strings_file));
    options.push_back(profile.ReadProfileInt(section, key_.Of(side.option, i), 0, file));
  }
}

// Only the lines that hold the mark are looked at: the text is searched for
// the mark, not split into lines, so a large file costs about one search.
void ListFunctionHeaders(std::string_view text, ZELValueArray* numbers) {
  size_t from = 0;
  while (from < text.size()) {
    const size_t mark = text.find(kMark, from);
    if (mark == std::string_view::npos) return;
    const size_t feed_before = text.rfind('\n', mark);
    const size_t line_begin = feed_before == std::string_view::npos ? 0 : feed_before + 1;
    size_t line_end = Find(text, '\n', mark, text.size());
    from = line_end + 1;
    // A comma before the mark ends the first field there.
    if (Find(text, ',', line_begin, mark) != mark) continue;
    if (line_end < text.size() && line_end > line_begin && text[line_end - 1] == '\r') --line_end;
    const size_t field_end = Find(text, ',', mark, line_end);
    numbers->push_back(static_cast<uint32_t>(
        ParseFunctionHeaderNumber(std::string(text.substr(line_begin, field_end - line_begin)))));
  }
}

// The number saturates, as every number read from the start of a name does:
// wrapping (as the profile reader's integers do) would turn an out-of-range
// header such as [Function4294967297] into an ordinary identifier (1) and
// read that function's "Enable" key.
int32_t ParseFunctionHeaderNumber(const std::string& first_field) {
  if (first_field.size() <= kHeaderPrefixChars) return 0;
  return LeadingNumber(std::string_view(first_field).substr(kHeaderPrefixChars));
}

CZELFunctionDefLoader::CZELFunctionDefLoader(platform::Platform& platform) : platform_(platform) {}

CZELFunctionDefLoader::~CZELFunctionDefLoader() = default;

int32_t CZELFunctionDefLoader::ReadFunctionIDs(ZELValueArray& ids) {
  ids.clear();
  ids.shrink_to_fit();
  ZELString library_dir;
  const ZELString file = ResolveDataFilePath(platform_, kFunctionFileEntry,
                                             Wide<kFunctionFileBuiltin>(), &library_dir);

  // The header lines are found by reading the file as plain text, not through
  // the profile reader, so the file order (and duplicates) are kept.
  // The backend may hand over the text its profile reader keeps for the
  // reads below, so the file is read once.
  ZELValueArray candidates;
  try {
    bool read = platform_.text_files().ReadText(
        file, [&candidates](std::string_view text) { ListFunctionHeaders(text, &candidates); });
    if (!read) return 0;
  } catch (const std::exception&) {
    // Running out of memory half-way through the file counts as a failed read.
    return 0;
  }

  for (uint32_t id : candidates) {
    const ZELString& section = section_.Of(Wide<kFunctionSection>(), static_cast<int32_t>(id));
    if (platform_.profile().ReadProfileInt(section, Wide<kEnableKey>(), kNone, file) == 1)
      ids.push_back(id);
  }
  return 1;
}

void CZELFunctionDefLoader::ReadFunctionDefinition(
    uint32_t id, ZELString& name, ZELValueArray& descriptor, ZELValueArray& ac_options,
    ZELStringArray& ac_labels, ZELValueArray& dc_options, ZELStringArray& dc_labels) {
  ZELString library_dir;
  const ZELString file = ResolveDataFilePath(platform_, kFunctionFileEntry,
                                             Wide<kFunctionFileBuiltin>(), &library_dir);
  const ZELString strings_file = LocateStringsFile(platform_, library_dir);
  platform::ProfileReader& profile = platform_.profile();

  ac_options.clear();
  ac_options.shrink_to_fit();
  ac_labels.clear();
  ac_labels.shrink_to_fit();
  dc_options.clear();
  dc_options.shrink_to_fit();
  dc_labels.clear();
  dc_labels.shrink_to_fit();

  ReadProfileText256(profile, Wide<kFunctionSection>(),
                     key_.Of(Wide<kFunctionNameKey>(), static_cast<int32_t>(id)),
                     Wide<kEndOfList>(), strings_file, &name);

  const ZELString& section = section_.Of(Wide<kFunctionSection>(), static_cast<int32_t>(id));
  const uint32_t type = profile.ReadProfileInt(section, Wide<kTypeKey>(), 0, file);
  descriptor.push_back(type);
  descriptor.push_back(profile.ReadProfileInt(section, Wide<kGroupKey>(), 0, file));
  descriptor.push_back(profile.ReadProfileInt(section, Wide<kFlagKey>(), 0, file));

  ReadChoices(
      file, strings_file, section,
      SideKeys{Wide<kAcSide, kCountKey>(), Wide<kAcSide, kLabelKey>(), Wide<kAcSide, kOptionKey>()},
      ac_options, ac_labels);
  // Only the switch-power-status kind has a battery parameter; no DC key is
  // even read for the others.
  if (type == kSwitchPowerStatusType)
    ReadChoices(file, strings_file, section,
                SideKeys{Wide<kDcSide, kCountKey>(), Wide<kDcSide, kLabelKey>(),
                         Wide<kDcSide, kOptionKey>()},
                dc_options, dc_labels);
}

}  // namespace dezodi
