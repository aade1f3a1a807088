// reg import, reg export: .reg files in and out of the registry the
// library uses (on POSIX the hives in --registry DIR).
#include <iostream>
#include <memory>
#include <string>

#include "commands/commands.h"
#include "core/core.h"
#include "system/tool_files.h"

namespace dezodi::cli {
namespace {

void RunImport(Context& ctx, const std::string& file, bool lenient) {
  Output& out = ctx.out();
  std::string bytes;
  std::string read_error;
  if (!ReadInputFile(file, &bytes, &read_error)) {
    out.Fail(read_error + " (nothing imported)");
    return;
  }
  const RegImport report = ImportRegFile(ctx, bytes, lenient);
  nlohmann::json warnings = nlohmann::json::array();
  for (const auto& w : report.warnings) {
    std::string text = file + ": " + w.text;
    warnings.push_back(text);
    out.error_stream() << "dezodi: " << text << "\n";
  }
  out.doc()["file"] = file;
  out.doc()["lenient"] = lenient;
  out.doc()["imported"] = report.ok;
  out.doc()["keys"] = report.keys;
  out.doc()["imported_values"] = report.values;
  out.doc()["deletions"] = report.deletions;
  out.doc()["skipped"] = warnings;
  if (report.error) {
    out.doc()["error_line"] = report.error->line;
    if (report.errors.size() > 1) {
      nlohmann::json lines = nlohmann::json::array();
      for (const auto& e : report.errors) {
        lines.push_back(e.line);
        out.Fail(file + ": " + e.text);
      }
      out.doc()["error_lines"] = lines;
      out.Fail(file + ": " + std::to_string(report.errors.size()) +
               " malformed lines (nothing imported)");
      return;
    }
    std::string where = file + ": " + report.error->text;
    using Stored = RegImport::Stored;
    out.doc()["stored"] = report.stored == Stored::kAll       ? "all"
                          : report.stored == Stored::kNothing ? "nothing"
                                                              : "part";
    // A part names its hives itself.
    out.Fail(report.stored == Stored::kNothing ? where + " (nothing imported)" : where);
    return;
  }
  out.text() << file << ": " << report.keys << " keys, " << report.values << " values, "
             << report.deletions << " deletions";
  if (!report.warnings.empty()) out.text() << ", " << report.warnings.size() << " lines skipped";
  out.text() << "\n";
}

// Standard output gets UTF-8 with the platform's line ends; a file gets
// regedit's bytes.
void RunExport(Context& ctx, const std::string& key, const std::string& file, bool regedit4) {
  Output& out = ctx.out();
  const RegExport exported = ExportRegKey(ctx, key, regedit4);
  if (!exported.ok) {
    out.Fail("reg export: " + exported.error);
    return;
  }
  out.doc()["key"] = key;
  // "-" is standard output, as for other tools.
  if (!file.empty() && file != "-") {
    std::string write_error;
    if (!WriteFileReplacing(file, exported.bytes, &write_error)) {
      out.Fail("cannot write " + write_error);
      return;
    }
    out.doc()["file"] = file;
    out.text() << key << " written to " << file << "\n";
    return;
  }
  const std::string& crlf = exported.text;
  std::string utf8;
  for (size_t i = 0; i < crlf.size(); ++i) {
    if (crlf[i] == '\r' && i + 1 < crlf.size() && crlf[i + 1] == '\n') continue;
    utf8.push_back(crlf[i]);
  }
  if (out.json_mode()) {
    out.doc()["text"] = utf8;
  } else {
    out.text() << utf8;
  }
}

}  // namespace

void AddRegCommands(CommandApp& app, Context& ctx) {
  auto* reg = app.add_subcommand("reg", ".reg files: import into and export from the registry");
  reg->require_subcommand(1);

  auto* import = reg->add_subcommand(
      "import", "Import a .reg file (\"Windows Registry Editor Version 5.00\" or \"REGEDIT4\")");
  auto file = std::make_shared<std::string>();
  auto lenient = std::make_shared<bool>(false);
  import->add_option("FILE", *file, "The .reg file")->required();
  import->add_flag("--lenient", *lenient,
                   "Import as regedit does: skip malformed lines instead of refusing the file");
  import->callback([&ctx, file, lenient] { RunImport(ctx, *file, *lenient);
});

auto* exp = reg->add_subcommand("export", "Export a key and its subtree as .reg text");
auto key = std::make_shared<std::string>();
auto output = std::make_shared<std::string>();
auto regedit4 = std::make_shared<bool>(false);
exp->add_option("KEY", *key, "HKEY_LOCAL_MACHINE\\... or HKEY_CURRENT_USER\\...")->required();
exp->add_option("-o,--output", *output,
                "Write the file as regedit does (UTF-16LE with BOM, CRLF) instead of UTF-8 "
                "text on standard output (also with -o -)");
exp->add_flag("--regedit4", *regedit4, "The REGEDIT4 format (code page 1252)");
exp->callback([&ctx, key, output, regedit4] { RunExport(ctx, *key, *output, *regedit4); });
}  // namespace dezodi::cli

}  // namespace dezodi::cli
