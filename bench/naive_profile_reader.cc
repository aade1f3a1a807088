/*
 * Answers each profile read by loading the whole file, parsing it and handing the result to the
 * shared platform read functions. Nothing is kept between calls, so the cost of a read grows with
 * the file size.
 */
#include "bench/naive_profile_reader.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/common/profile_parser.h"
#include "platform/text.h"

namespace dezodi::bench {
namespace {

std::optional<platform::ProfileDocument> ParseFile(const ZELString& file) {
  // Binary mode hands the parser the bytes as stored, without newline translation.
  std::ifstream in(ToUtf8(file), std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return platform::ProfileDocument::Parse(bytes);
}

}  // namespace

uint32_t NaiveProfileReader::ReadProfileInt(const ZELString& section, const ZELString& key,
                                            int32_t default_value, const ZELString& file) {
  // The document must stay a local until the read returns, because only a raw pointer to it is
  // passed on, or null when the file did not open.
  auto document = ParseFile(file);
  return platform::ReadProfileInt(document ? &*document : nullptr, section, key, default_value);
}

uint32_t NaiveProfileReader::ReadProfileText(const ZELString& section, const ZELString& key,
                                             const ZELString& default_text, ZELCHAR* buffer,
                                             uint32_t buffer_chars, const ZELString& file) {
  auto document = ParseFile(file);
  return platform::ReadProfileText(document ? &*document : nullptr, section, key, default_text,
                                   buffer, buffer_chars);
}

}  // namespace dezodi::bench
