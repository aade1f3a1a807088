// ini: what the library's profile reader answers for one key.
#include <memory>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "core/library.h"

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
  platform::ProfileReader& reader = ctx.platform().profile();
  const ZELString file = FromUtf8(a.file);
  const ZELString section = FromUtf8(a.section);
  const ZELString key = FromUtf8(a.key);
  if (a.integer) {
    int32_t def = 0;
    if (a.has_default) def = static_cast<int32_t>(ParseValue(a.default_text, "an integer default"));
    uint32_t result = reader.ReadProfileInt(section, key, def, file);
    out.doc()["returned"] = result;
    out.doc()["text"] = std::to_string(result);
    out.text() << result << "\n";
    return;
  }
  // One character more than asked for catches a reader that writes past it.
  std::vector<ZELCHAR> buffer(static_cast<size_t>(a.size) + 1, static_cast<ZELCHAR>(0xFFFF));
  uint32_t result =
      reader.ReadProfileText(section, key, FromUtf8(a.default_text), buffer.data(), a.size, file);
  if (buffer[a.size] != static_cast<ZELCHAR>(0xFFFF)) {
    out.Fail("the profile reader wrote past the buffer of " + std::to_string(a.size));
  }
  std::string text = a.size == 0 ? std::string() : ToUtf8(FromBuffer(buffer.data(), a.size));
  out.doc()["returned"] = result;
  out.doc()["text"] = text;
  out.text() << text << "\n";
}

}  // namespace

void AddIniCommand(CLI::App& app, Context& ctx) {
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
      ->check(CLI::Range(0u, 1u << 20));
  ini->callback([&ctx, a] { RunIni(ctx, *a); });
}

}  // namespace dezodi::cli
