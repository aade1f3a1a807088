/*
 * Moves a command's options behind the command word and finds the nearest name for a mistyped
 * command. Both functions walk the CLI11 app's own tree of subcommands and options, so a new
 * command needs no entry here. The reordering sorts leading words into global and other options,
 * follows the command words, then joins the pieces; in doubt it returns the arguments unchanged,
 * which leaves the error to the parser.
 */
#include "app/argument_order.h"

#include <algorithm>

namespace dezodi::cli {
namespace {

// A lone "-" is a plain word. "-1" counts as an option, so a negative value is moved only when
// joined, as in "--scheme=-1".
bool IsOption(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

std::string OptionName(const std::string& word) { return word.substr(0, word.find('=')); }

const CLI::App* SubcommandNamed(const CLI::App& app, const std::string& name) {
  // The filter makes CLI11 list every declared subcommand; without one it lists those already
  // parsed.
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    if (sub->get_name() == name) return sub;
  }
  return nullptr;
}

const CLI::Option* OptionOf(const CLI::App& app, const std::string& word) {
  const std::string name = OptionName(word);
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& n : option->get_lnames()) {
      if ("--" + n == name) return option;
    }
    for (const std::string& n : option->get_snames()) {
      if ("-" + n == name) return option;
    }
  }
  return nullptr;
}

// A flag expects no items, so its maximum is 0.
bool TakesValue(const CLI::Option* option) { return option->get_items_expected_max() > 0; }

// Edits between two words (insert, delete, replace, swap of neighbours).
size_t Distance(const std::string& a, const std::string& b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min(
          {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // A swap of neighbours costs one edit, not two: "stauts" is 1 away from "status".
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

// For "dezodi --json --scheme 0 show 1", before holds "--json", moved holds "--scheme" and "0",
// and the result is "dezodi --json show --scheme 0 1".
std::vector<std::string> CommandOptionsAfterCommand(const CLI::App& app,
                                                    const std::vector<std::string>& args) {
  std::vector<std::string> before;  // global options and their values
  std::vector<std::string> moved;   // the command's options and their values
  size_t i = 1;
  for (; i < args.size() && IsOption(args[i]) && args[i] != "--"; ++i) {
    const std::string& word = args[i];
    const bool inline_value = word.find('=') != std::string::npos;
    if (const CLI::Option* global = OptionOf(app, word)) {
      before.push_back(word);
      if (TakesValue(global) && !inline_value && i + 1 < args.size()) before.push_back(args[++i]);
      continue;
    }
    moved.push_back(word);
    // Not the program's: a value follows unless the next word is a command.
    if (!inline_value && i + 1 < args.size() && !IsOption(args[i + 1]) &&
        !SubcommandNamed(app, args[i + 1]))
      moved.push_back(args[++i]);
  }
  if (moved.empty() || i >= args.size()) return args;
  // The command words, then the moved options where the command reads them.
  std::vector<std::string> result = {args[0]};
  result.insert(result.end(), before.begin(), before.end());
  const CLI::App* at = &app;
  for (; i < args.size(); ++i) {
    // Each word is looked up below the command before it, so nested commands such as "reg import"
    // are followed to the last one.
    const CLI::App* sub = IsOption(args[i]) ? nullptr : SubcommandNamed(*at, args[i]);
    if (!sub) break;
    result.push_back(args[i]);
    at = sub;
  }
  if (at == &app) return args;
  // Only options the command has; anything else stays for the parser to name.
  for (size_t m = 0; m < moved.size(); ++m) {
    // Values in moved have no dash and are passed over.
    if (IsOption(moved[m]) && !OptionOf(*at, moved[m])) return args;
  }
  result.insert(result.end(), moved.begin(), moved.end());
  result.insert(result.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  return result;
}

std::string DidYouMeanCommand(const CLI::App& app, const std::string& unknown) {
  const CLI::App* at = &app;
  std::string path;
  std::string word = unknown;
  // "reg imprt": the commands of "reg".
  for (size_t space; (space = word.find(' ')) != std::string::npos;) {
    const CLI::App* sub = SubcommandNamed(*at, word.substr(0, space));
    if (!sub) break;
    path += word.substr(0, space) + " ";
    at = sub;
    word = word.substr(space + 1);
  }
  std::string best;
  // The comparison below is strict: words of up to four letters may be one edit away, longer ones
  // two. On a tie the first command found stays.
  size_t best_distance = word.size() > 4 ? 3 : 2;
  for (const CLI::App* sub : at->get_subcommands([](const CLI::App*) { return true; })) {
    const size_t distance = Distance(word, sub->get_name());
    if (distance < best_distance) {
      best = sub->get_name();
      best_distance = distance;
    }
  }
  return best.empty() ? "" : " (did you mean \"" + path + best + "\"?)";
}

}  // namespace dezodi::cli
