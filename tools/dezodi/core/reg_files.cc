// .reg files in and out of the registry the library uses, through the
// .reg codec over the tool's own registry.
#include <string>

#include "core/core.h"
#include "core/internal/library.h"
#include "core/internal/session.h"

namespace dezodi::cli {
namespace {

RegImport::Issue IssueOf(const regfile::RegIssue& issue) {
  return {issue.line, regfile::FormatRegIssue(issue)};
}

}  // namespace

RegImport ImportRegFile(Context& ctx, const std::string& bytes, bool lenient) {
  const regfile::RegImportReport report =
      regfile::ImportRegData(ToolPlatform(ctx).registry(), bytes, lenient);
  RegImport result;
  result.ok = report.ok;
  if (report.error) result.error = IssueOf(*report.error);
  for (const auto& e : report.errors) result.errors.push_back(IssueOf(e));
  for (const auto& w : report.warnings) result.warnings.push_back(IssueOf(w));
  using Stored = regfile::RegImportReport::Stored;
  result.stored = report.stored == Stored::kAll       ? RegImport::Stored::kAll
                  : report.stored == Stored::kNothing ? RegImport::Stored::kNothing
                                                      : RegImport::Stored::kPart;
  result.keys = report.keys;
  result.values = report.values;
  result.deletions = report.deletions;
  return result;
}

RegExport ExportRegKey(Context& ctx, const std::string& key, bool regedit4) {
  const regfile::RegFormat format =
      regedit4 ? regfile::RegFormat::kRegedit4 : regfile::RegFormat::kVersion5;
  RegExport result;
  ZELString text;
  result.ok = regfile::ExportRegKey(ToolPlatform(ctx).registry(), FromUtf8(key), format, &text,
                                    &result.error);
  if (!result.ok) return result;
  result.text = ToUtf8(text);
  result.bytes = regfile::EncodeRegFile(text, format);
  return result;
}

}  // namespace dezodi::cli
