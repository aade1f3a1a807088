// .reg file reading over arbitrary bytes: decoding, both rule sets, the
// import into the in-memory registry, and the export read back.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "fuzz_targets.h"
#include "platform/text.h"
#include "regfile/reg_encoding.h"
#include "regfile/reg_file.h"
#include "regfile/reg_parser.h"
#include "regfile/reg_path.h"
#include "support/fake_registry.h"

namespace dezodi::fuzz {
namespace {

using platform::RegistryRoot;
using regfile::RegFormat;

// Both roots as version 5 text; "" for a root that holds nothing.
ZELString ExportAll(platform::Registry& registry) {
  ZELString all;
  for (RegistryRoot root : {RegistryRoot::kLocalMachine, RegistryRoot::kCurrentUser}) {
    ZELString text;
    std::string error;
    FUZZ_CHECK(regfile::ExportRegKey(registry, regfile::RegRootName(root), RegFormat::kVersion5,
                                     &text, &error));
    all += text;
  }
  return all;
}

}  // namespace

int RegParserTarget(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  for (bool lenient : {false, true}) {
    const regfile::RegDecodeResult decoded = regfile::DecodeRegFile(bytes, lenient);
    if (decoded.ok) {
      const regfile::RegParseResult parsed = regfile::ParseRegLines(decoded.lines, lenient);
      // Strict parsing gives all of the file or nothing.
      if (!lenient && parsed.error) FUZZ_CHECK(parsed.operations.empty());
      if (!lenient) FUZZ_CHECK(parsed.warnings.empty());
      for (const regfile::RegOperation& op : parsed.operations) {
        FUZZ_CHECK(op.line >= 1 && static_cast<size_t>(op.line) <= decoded.lines.size());
        // Paths the store can hold: no empty, leading or over-long component.
        regfile::RegKeyPath path;
        FUZZ_CHECK(regfile::ParseRegKeyPath(regfile::RegFullPath(op.root, op.path), &path) ==
                   regfile::RegPathError::kNone);
      }
    }

    testing::FakeRegistry registry;
    const regfile::RegImportReport report = regfile::ImportRegData(registry, bytes, lenient);
    FUZZ_CHECK(report.ok != report.error.has_value() || (lenient && report.ok));
    if (lenient || !report.ok) continue;

    // What a strict import stored comes back whole through an export and a
    // second import: the writer is lossless.
    const ZELString exported = ExportAll(registry);
    testing::FakeRegistry again;
    for (RegistryRoot root : {RegistryRoot::kLocalMachine, RegistryRoot::kCurrentUser}) {
      ZELString text;
      std::string error;
      FUZZ_CHECK(regfile::ExportRegKey(registry, regfile::RegRootName(root), RegFormat::kVersion5,
                                       &text, &error));
      const regfile::RegImportReport second =
          regfile::ImportRegData(again, regfile::EncodeRegFile(text, RegFormat::kVersion5), false);
      FUZZ_CHECK(second.ok);
    }
    FUZZ_CHECK(ExportAll(again) == exported);
  }
  return 0;
}

}  // namespace dezodi::fuzz
