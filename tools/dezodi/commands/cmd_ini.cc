// ini: what the library's profile reader answers for one key.
#include <memory>
#include <string>
#include <vector>

#include "commands/commands.h"

namespace dezodi::cli {
namespace {

struct IniArgs {
  std::string file, section, key;
  bool integer = false;
  std::string default_text;
  bool has_default = false;
  uint32_t size = 256;
};

void RunIni(Context& ctx, const IniArgs& a) {
  Output& out = ctx.out();
  if (a.integer) {
    int32_t def = 0;
    if (a.has_default) def = static_cast<int32_t>(ParseValue(a.default_text, "an integer default"));
    uint32_t result = ReadProfileInt(ctx, a.file, a.section, a.key, def);
    out.doc()["returned"] = result;
    out.doc()["text"] = std::to_string(result);
    out.text() << result << "\n";
    return;
  }
  const ProfileText read = ReadProfileText(ctx, a.file, a.section, a.key, a.default_text, a.size);
  if (read.overran)
    out.Fail("the profile reader wrote past the buffer of " + std::to_string(a.size));
  const uint32_t result = read.returned;
  const std::string& text = read.text;
  out.doc()["returned"] = result;
  out.doc()["text"] = text;
  out.text() << text << "\n";
}

}  // namespace

void AddIniCommand(CommandApp& app, Context& ctx) {
  auto* ini = app.add_subcommand(
      "ini", "What the library's profile reader returns for a key of an INI file");
  auto a = std::make_shared<IniArgs>();
  ini->add_option("FILE", a->file, "The INI file")->required();
  ini->add_option("SECTION", a->section, "Section name")->required();
  ini->add_option("KEY", a->key, "Key name")->required();
  ini->add_flag("--int", a->integer, "Read an integer (GetPrivateProfileIntW) instead of text");
  ini->add_option("--default", a->default_text, "Default for an absent key (text, or integer)")
      ->each([a](const std::string&) { a->has_default = true; });
  ini->add_option("--size", a->size, "Buffer size in characters, terminator included")
      ->default_val(256)
      ->range(0, 1u << 20);
  ini->callback([&ctx, a] { RunIni(ctx, *a); });
}

}  // namespace dezodi::cli
