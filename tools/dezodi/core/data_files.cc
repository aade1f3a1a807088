// The data files as the library's readers take them: the profile reader,
// the line reader of the listing pass, the text decoding and the names the
// files are read by, for the ini command and the data checker.
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/internal/library.h"
#include "core/internal/library_strings.h"
#include "core/internal/session.h"

namespace dezodi::cli {
namespace {

// Keeps only a reference, so the platform must outlive the reader.
class PlatformDataFiles : public DataFileReader {
 public:
  explicit PlatformDataFiles(platform::Platform& platform) : platform_(platform) {}
  std::string Text(const std::string& file, const std::string& section, const std::string& key,
                   const std::string& default_text, uint32_t size) override {
    // A size of 0 still allocates one element, so that the reader gets a valid pointer; it is told
    // 0 all the same, and the answer is then empty whatever it did.
    std::vector<ZELCHAR> buffer(size ? size : 1);
    platform_.profile().ReadProfileText(FromUtf8(section), FromUtf8(key), FromUtf8(default_text),
                                        buffer.data(), size, FromUtf8(file));
    return size ? ToUtf8(FromBuffer(buffer.data(), size)) : std::string();
  }
  uint32_t Int(const std::string& file, const std::string& section, const std::string& key,
               int32_t default_value) override {
    return platform_.profile().ReadProfileInt(FromUtf8(section), FromUtf8(key), default_value,
                                              FromUtf8(file));
  }
  // The lines reach the callback as the platform reads them, with no conversion to UTF-8; only the
  // file name is converted.
  bool Lines(const std::string& file,
             const std::function<void(const std::string&)>& line) override {
    return platform_.text_files().ReadLines(FromUtf8(file), line);
  }

 private:
  platform::Platform& platform_;
};

}  // namespace

// Unlike PlatformDataFiles::Text, this also reports the reader's return value and whether it kept
// within its buffer. With size 8 the buffer has 9 elements, all 0xFFFF; the reader is told 8, so
// index 8 must still hold 0xFFFF afterwards.
ProfileText ReadProfileText(Context& ctx, const std::string& file, const std::string& section,
                            const std::string& key, const std::string& default_text,
                            uint32_t size) {
  // One character more than asked for catches a reader that writes past it.
  std::vector<ZELCHAR> buffer(static_cast<size_t>(size) + 1, static_cast<ZELCHAR>(0xFFFF));
  ProfileText read;
  read.returned = ToolPlatform(ctx).profile().ReadProfileText(FromUtf8(section), FromUtf8(key),
                                                              FromUtf8(default_text), buffer.data(),
                                                              size, FromUtf8(file));
  // Checks just the one element past the end. With size 0 that is element 0, so even a lone
  // terminator written there counts as an overrun.
  read.overran = buffer[size] != static_cast<ZELCHAR>(0xFFFF);
  // The conversion is given `size`, not the buffer's full length, which keeps the guard element
  // out of the text.
  read.text = size == 0 ? std::string() : ToUtf8(FromBuffer(buffer.data(), size));
  return read;
}

uint32_t ReadProfileInt(Context& ctx, const std::string& file, const std::string& section,
                        const std::string& key, int32_t default_value) {
  return ToolPlatform(ctx).profile().ReadProfileInt(FromUtf8(section), FromUtf8(key), default_value,
                                                    FromUtf8(file));
}

DataFileReader& DataFiles(Context& ctx) {
  // A reference to the session's own slot, so the reader made below is kept there: later calls
  // return the same object, bound to the platform of the first call.
  std::unique_ptr<DataFileReader>& reader = ctx.library().data_files;
  if (!reader) reader = std::make_unique<PlatformDataFiles>(ToolPlatform(ctx));
  return *reader;
}

std::string DecodeDataFileText(const std::string& bytes) {
  return ToUtf8(platform::DecodeProfileText(bytes));
}

std::string Cp1252ToUtf8(const std::string& bytes) { return ToUtf8(FromCp1252(bytes)); }

// The helper also decodes the character, which is dropped here; callers need just the length.
size_t Utf8SequenceLength(const std::string& bytes, size_t pos) {
  uint32_t code_point = 0;
  return Utf8SequenceAt(bytes, pos, &code_point);
}

std::string LibraryDirectory(Context& ctx) {
  platform::Module& module = ToolPlatform(ctx).module();
  // Entry 4 is the library's own file name: the module turns it into a full path, and removing the
  // file part leaves the directory.
  return ToUtf8(module.RemoveFileSpec(module.GetModulePath(FromUtf8(LibraryString(ctx, 4, "")))));
}

// The door's names are the library's.
constexpr bool SameText(const char* a, const char* b) {
  // Needs no test for the end of b: while *a is not zero, a finished b differs from it and stops
  // the loop. The texts are equal only if both stand at their terminators, so "Param" against
  // "Param0" ends on '\0' and '0' and gives false. Being constexpr, it can serve the assertions
  // below, where == on the arrays would compare addresses instead of text.
  for (; *a && *a == *b; ++a, ++b) {
  }
  return *a == *b;
}
// A name changed on one side alone stops the build here. Nothing ties a new constant in `names` to
// the library's until it gets its own line in this list.
static_assert(SameText(names::kHeaderMark, vocabulary::kHeaderMark));
// 9 is the length of "[Function". Each of the two is held to the library's value, not to the
// other, so the mark and its length have to be changed together.
static_assert(names::kHeaderPrefixChars == vocabulary::kHeaderPrefixChars);
static_assert(SameText(names::kFunctionSection, vocabulary::kFunctionSection));
static_assert(SameText(names::kEnableKey, vocabulary::kEnableKey));
static_assert(SameText(names::kTypeKey, vocabulary::kTypeKey));
static_assert(SameText(names::kGroupKey, vocabulary::kGroupKey));
static_assert(SameText(names::kFlagKey, vocabulary::kFlagKey));
static_assert(SameText(names::kAcSide, vocabulary::kAcSide));
static_assert(SameText(names::kDcSide, vocabulary::kDcSide));
static_assert(SameText(names::kCountKey, vocabulary::kCountKey));
static_assert(SameText(names::kLabelKey, vocabulary::kLabelKey));
static_assert(SameText(names::kOptionKey, vocabulary::kOptionKey));
static_assert(SameText(names::kCommandSection, vocabulary::kCommandSection));
static_assert(SameText(names::kIdKey, vocabulary::kIdKey));
static_assert(SameText(names::kParamKey, vocabulary::kParamKey));
static_assert(SameText(names::kEventKey, vocabulary::kEventKey));
static_assert(SameText(names::kStateKey, vocabulary::kStateKey));
static_assert(SameText(names::kDefaultSection, vocabulary::kDefaultSection));
static_assert(SameText(names::kOsSchemeKey, vocabulary::kOsSchemeKey));
static_assert(SameText(names::kOsParamKey, vocabulary::kOsParamKey));
static_assert(SameText(names::kSchemeKey, vocabulary::kSchemeKey));
static_assert(SameText(names::kStringsFile, vocabulary::kStringsFile));
static_assert(SameText(names::kFallbackLanguage, vocabulary::kFallbackLanguage));
static_assert(SameText(names::kFunctionNameKey, vocabulary::kFunctionNameKey));
static_assert(SameText(names::kLabelSection, vocabulary::kLabelSection));
static_assert(SameText(names::kSchemeSection, vocabulary::kSchemeSection));
static_assert(SameText(names::kEndOfList, vocabulary::kEndOfList));
// Numbers need no helper, as == compares their values at compile time.
static_assert(names::kNone == vocabulary::kNone);
static_assert(names::kNoScheme == vocabulary::kNoScheme);
static_assert(names::kMaxEntries == vocabulary::kMaxEntries);
static_assert(names::kSchemeEntries == vocabulary::kSchemeEntries);
static_assert(names::kSelectOnOffType == vocabulary::kSelectOnOffType);
static_assert(names::kSwitchPowerStatusType == vocabulary::kSwitchPowerStatusType);

}  // namespace dezodi::cli
