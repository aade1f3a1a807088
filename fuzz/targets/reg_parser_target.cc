// .reg file reading over arbitrary bytes: decoding, both rule sets, the
// import into the in-memory registry, and the export read back.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "fuzz_targets.h"
#include "platform/common/reg_encoding.h"
#include "platform/common/reg_file.h"
#include "platform/common/reg_parser.h"
#include "platform/common/reg_path.h"
#include "platform/text.h"
#include "support/fake_registry.h"

namespace dezodi::fuzz {
namespace {

using platform::RegFormat;
using platform::RegistryRoot;

// Both roots as version 5 text; "" for a root that holds nothing.
ZELString ExportAll(platform::Registry& registry) {
  ZELString all;
  for (RegistryRoot root : {RegistryRoot::kLocalMachine, RegistryRoot::kCurrentUser}) {
    ZELString text;
    std::string error;
    FUZZ_CHECK(platform::ExportRegKey(registry, platform::RegRootName(root), RegFormat::kVersion5,
                                      &text, &error));
    all += text;
  }
  return all;
}

}  // namespace

int RegParserTarget(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  for (bool lenient : {false, true}) {
    const platform::RegDecodeResult decoded = platform::DecodeRegFile(bytes, lenient);
    if (decoded.ok) {
      const platform::RegParseResult parsed = platform::ParseRegLines(decoded.lines, lenient);
      // Strict parsing gives all of the file or nothing.
      if (!lenient && parsed.error) FUZZ_CHECK(parsed.operations.empty());
      if (!lenient) FUZZ_CHECK(parsed.warnings.empty());
      for (const platform::RegOperation& op : parsed.operations) {
        FUZZ_CHECK(op.line >= 1 && static_cast<size_t>(op.line) <= decoded.lines.size());
        // Paths the store can hold: no empty, leading or over-long component.
        platform::RegKeyPath path;
        FUZZ_CHECK(platform::ParseRegKeyPath(platform::RegFullPath(op.root, op.path), &path) ==
                   platform::RegPathError::kNone);
      }
    }

    testing::FakeRegistry registry;
    const platform::RegImportReport report = platform::ImportRegData(registry, bytes, lenient);
    FUZZ_CHECK(report.ok != report.error.has_value() || (lenient && report.ok));
    if (lenient || !report.ok) continue;

    // What a strict import stored comes back whole through an export and a
    // second import: the writer is lossless.
    const ZELString exported = ExportAll(registry);
    testing::FakeRegistry again;
    for (RegistryRoot root : {RegistryRoot::kLocalMachine, RegistryRoot::kCurrentUser}) {
      ZELString text;
      std::string error;
      FUZZ_CHECK(platform::ExportRegKey(registry, platform::RegRootName(root),
                                        RegFormat::kVersion5, &text, &error));
      const platform::RegImportReport second = platform::ImportRegData(
          again, platform::EncodeRegFile(text, RegFormat::kVersion5), false);
      FUZZ_CHECK(second.ok);
    }
    FUZZ_CHECK(ExportAll(again) == exported);
  }
  return 0;
}

}  // namespace dezodi::fuzz
