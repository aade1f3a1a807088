// check: the data files beside the library (or in --dir), read as the
// library reads them.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "checks/data_checker.h"
#include "commands/commands.h"
#include "system/tool_files.h"

namespace dezodi::cli {
namespace {

struct CheckOptions {
  std::string dir;
  bool strict = false;
};

const char* SeverityName(Severity severity) {
  return severity == Severity::kError ? "error" : "warning";
}

std::string Counted(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string InDirectory(const std::string& dir, std::string relative) {
#ifndef _WIN32
  std::replace(relative.begin(), relative.end(), '\\', '/');
  return dir + "/" + relative;
#else
  return dir + "\\" + relative;
#endif
}

// The checker reads each data file whole, through the library's readers
// too: a FIFO, a device or a huge file is refused before any of them
// opens it. Files that do not exist are the checker's to report.
std::string RefusedDataFile(const std::string& dir, const DataFileNames& names) {
  std::vector<std::string> files;
  for (const std::string* name : {&names.functions, &names.commands, &names.defaults})
    files.push_back(InDirectory(dir, *name));
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(dir), ec))
    if (entry.is_directory(ec))
      files.push_back(InDirectory(entry.path().u8string(), names::kStringsFile));
  for (const std::string& file : files) {
    auto status = std::filesystem::status(std::filesystem::u8path(file), ec);
    if (status.type() == std::filesystem::file_type::not_found) continue;
    std::string refusal = CheckInputFile(file);
    if (!refusal.empty()) return refusal;
  }
  return "";
}

void RunCheck(Context& ctx, const CheckOptions& options) {
  Output& out = ctx.out();
  // Absent entries fall back to the library's built-in names.
  DataFileNames names;
  names.functions = LibraryString(ctx, 1, "data\\function.txt");
  names.commands = LibraryString(ctx, 2, "data\\command.txt");
  names.defaults = LibraryString(ctx, 3, "data\\default.txt");
  std::string dir = options.dir.empty() ? ctx.data_dir : options.dir;
  if (dir.empty()) {
    dir = LibraryDirectory(ctx);
  }
  out.doc()["directory"] = dir;
  std::error_code ec;
  const auto status = std::filesystem::status(std::filesystem::u8path(dir), ec);
  if (!std::filesystem::exists(status)) {
    out.Fail("check: " + dir + ": no such directory");
    return;
  }
  if (!std::filesystem::is_directory(status)) {
    out.Fail("check: " + dir + ": not a directory");
    return;
  }
  std::string refusal = RefusedDataFile(dir, names);
  if (!refusal.empty()) {
    out.Fail(refusal + " (nothing checked)");
    return;
  }

  const std::vector<Problem> problems = CheckDataFiles(DataFiles(ctx), dir, names);
  nlohmann::json list = nlohmann::json::array();
  size_t errors = 0;
  for (const auto& problem : problems) {
    errors += problem.severity == Severity::kError;
    list.push_back({{"file", problem.file},
                    {"line", problem.line ? nlohmann::json(problem.line) : nlohmann::json(nullptr)},
                    {"severity", SeverityName(problem.severity)},
                    {"message", problem.message}});
    out.text() << problem.file;
    if (problem.line) out.text() << ":" << problem.line;
    out.text() << ": " << SeverityName(problem.severity) << ": " << problem.message << "\n";
  }
  const size_t warnings = problems.size() - errors;
  out.doc()["problems"] = list;
  // "errors" and "warnings" are the run's own messages (Output).
  out.doc()["count"] = problems.size();
  out.doc()["error_count"] = errors;
  out.doc()["warning_count"] = warnings;
  out.doc()["strict"] = options.strict;
  if (problems.empty()) {
    out.text() << dir << ": no problems found\n";
    return;
  }
  const std::string summary = Counted(errors, "error", "errors") + ", " +
                              Counted(warnings, "warning", "warnings") + " in the data files of " +
                              dir;
  if (errors > 0 || options.strict) {
    out.Fail(summary);
  } else {
    out.text() << summary << "\n";
  }
}

}  // namespace

void AddCheckCommand(CommandApp& app, Context& ctx) {
  auto* check = app.add_subcommand(
      "check", "Check the data files beside the library (or in DIR) and report problems");
  auto options = std::make_shared<CheckOptions>();
  check
      ->add_option("--dir", options->dir,
                   "A directory holding data\\data.ini and the language folders")
      ->type_name("DIR");
  check->add_flag("--strict", options->strict, "Fail (exit status 1) on warnings too");
  check->callback([&ctx, options] { RunCheck(ctx, *options); });
}

}  // namespace dezodi::cli
