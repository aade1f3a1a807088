// check: the data files beside the library (or in --dir), read as the
// library reads them.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "data_checker.h"
#include "library_strings.h"
#include "platform/text.h"
#include "tool_files.h"

namespace dezodi::cli {
namespace {

// On POSIX the library's backslashes become slashes: "/srv" and "data\\command.txt" give
// "/srv/data/command.txt".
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
  // Gathers the three named files and the ZELStrings.ini of each direct subdirectory, then returns
  // the first refusal, or an empty string when there is none.
  std::vector<std::string> files;
  for (const std::string* name : {&names.functions, &names.commands, &names.defaults})
    files.push_back(InDirectory(dir, *name));
  std::error_code ec;
  // If the directory cannot be opened, the error code form gives an empty loop instead of
  // throwing, and only the three named files are looked at.
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(dir), ec))
    if (entry.is_directory(ec))
      files.push_back(InDirectory(entry.path().u8string(), "ZELStrings.ini"));
  for (const std::string& file : files) {
    auto status = std::filesystem::status(std::filesystem::u8path(file), ec);
    if (status.type() == std::filesystem::file_type::not_found) continue;
    std::string refusal = CheckInputFile(file);
    if (!refusal.empty()) return refusal;
  }
  return "";
}

void RunCheck(Context& ctx, const std::string& dir_option) {
  Output& out = ctx.out();
  platform::Platform& p = ctx.platform();
  // Absent entries fall back to the library's built-in names.
  DataFileNames names;
  names.functions = LibraryString(ctx, 1, "data\\function.txt");
  names.commands = LibraryString(ctx, 2, "data\\command.txt");
  names.defaults = LibraryString(ctx, 3, "data\\default.txt");
  std::string dir = dir_option;
  if (dir.empty()) {
    std::string module = LibraryString(ctx, 4, "");
    dir = ToUtf8(p.module().RemoveFileSpec(p.module().GetModulePath(FromUtf8(module))));
  }
  std::string refusal = RefusedDataFile(dir, names);
  if (!refusal.empty()) {
    out.doc()["directory"] = dir;
    out.Fail(refusal + " (nothing checked)");
    return;
  }
  std::vector<Problem> problems = CheckDataFiles(p.profile(), p.text_files(), dir, names);

  nlohmann::json list = nlohmann::json::array();
  for (const auto& problem : problems) {
    list.push_back({{"file", problem.file},
                    {"line", problem.line ? nlohmann::json(problem.line) : nlohmann::json(nullptr)},
                    {"message", problem.message}});
    out.text() << problem.file;
    if (problem.line) out.text() << ":" << problem.line;
    out.text() << ": " << problem.message << "\n";
  }
  out.doc()["directory"] = dir;
  out.doc()["problems"] = list;
  out.doc()["count"] = problems.size();
  if (problems.empty()) {
    out.text() << dir << ": no problems found\n";
  } else {
    out.Fail(std::to_string(problems.size()) + (problems.size() == 1 ? " problem" : " problems") +
             " in the data files of " + dir);
  }
}

}  // namespace

void AddCheckCommand(CLI::App& app, Context& ctx) {
  auto* check = app.add_subcommand(
      "check", "Check the data files beside the library (or in DIR) and report problems");
  auto dir = std::make_shared<std::string>();
  check->add_option("--dir", *dir, "A directory holding data\\data.ini and the language folders");
  check->callback([&ctx, dir] { RunCheck(ctx, *dir); });
}

}  // namespace dezodi::cli
