/*
 * Bundles the Win32 backends into one object, which the factory at the end creates and hands to
 * the caller. The backends are held by value, so a reference from an accessor is valid only while
 * the platform object lives. Repeated calls to an accessor give the same backend, so state kept in
 * one, such as the registry's atomic scope, is shared by the users of that platform.
 */
#include "platform/platform.h"
#include "platform/win32/collation_win32.h"
#include "platform/win32/language_win32.h"
#include "platform/win32/module_win32.h"
#include "platform/win32/power_win32.h"
#include "platform/win32/profile_win32.h"
#include "platform/win32/registry_win32.h"
#include "platform/win32/resources_win32.h"
#include "platform/win32/text_file_win32.h"

namespace dezodi::platform {
namespace {

class Win32Platform : public Platform {
 public:
  Registry& registry() override { return registry_; }
  ProfileReader& profile() override { return profile_; }
  TextFileReader& text_files() override { return text_files_; }
  Resources& resources() override { return resources_; }
  Module& module() override { return module_; }
  Language& language() override { return language_; }
  Power& power() override { return power_; }
  Collation& collation() override { return collation_; }

 private:
  Win32Registry registry_;
  Win32ProfileReader profile_;
  Win32TextFileReader text_files_;
  Win32Resources resources_;
  Win32Module module_;
  Win32Language language_;
  Win32Power power_;
  Win32Collation collation_;
};

}  // namespace

std::unique_ptr<Platform> NewPlatform() { return std::make_unique<Win32Platform>(); }

}  // namespace dezodi::platform
