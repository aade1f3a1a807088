#include <cerrno>
#include <cstdlib>

#include "commands/commands.h"
#include "output/output.h"

namespace dezodi::cli {
namespace {

// Whole text as a number in [min, max]; base 10, or 16 after "0x" when
// `hex` allows it.
bool ParseNumber(const std::string& text, long long min, long long max, bool hex, long long* out) {
  if (text.empty()) return false;
  const char* begin = text.c_str();
  int base = 10;
  if (hex && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    begin += 2;
    base = 16;
  }
  if (*begin == '+' || *begin == ' ' || *begin == '\t') return false;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(begin, &end, base);
  if (errno != 0 || end == begin || *end != 0 || v < min || v > max) return false;
  *out = v;
  return true;
}

}  // namespace

uint32_t ParseId(const std::string& text) {
  long long v = 0;
  if (!ParseNumber(text, INT32_MIN, UINT32_MAX, false, &v))
    throw UsageError("not a function identifier: \"" + text + "\"");
  return static_cast<uint32_t>(v);
}

int32_t ParseScheme(const std::string& text) {
  long long v = 0;
  if (!ParseNumber(text, INT32_MIN, INT32_MAX, false, &v))
    throw UsageError("not a scheme number: \"" + text + "\"");
  return static_cast<int32_t>(v);
}

uint32_t ParseValue(const std::string& text, const char* what) {
  long long v = 0;
  if (!ParseNumber(text, INT32_MIN, UINT32_MAX, true, &v))
    throw UsageError(std::string("not ") + what + ": \"" + text + "\"");
  return static_cast<uint32_t>(v);
}

}  // namespace dezodi::cli

namespace dezodi::cli {

std::shared_ptr<SchemeOption> AddSchemeOption(CLI::App* command, const char* description) {
  auto option = std::make_shared<SchemeOption>();
  command->add_option("--scheme", option->text, description);
  command->add_flag("--force", option->force,
                    "Use a --scheme number that is no known scheme (for data-file developers)");
  return option;
}

}  // namespace dezodi::cli
