/*
 * Assembles the POSIX implementations of the platform services into one object. The accessors
 * return references to members, so these are valid only as long as the platform that NewPlatform
 * hands to its caller.
 */
#include "platform/platform.h"
#include "platform/posix/collation_posix.h"
#include "platform/posix/language_posix.h"
#include "platform/posix/module_posix.h"
#include "platform/posix/power_posix.h"
#include "platform/posix/profile_posix.h"
#include "platform/posix/registry_posix.h"
#include "platform/posix/resources_posix.h"
#include "platform/posix/text_file_posix.h"

namespace dezodi::platform {
namespace {

class PosixPlatform : public Platform {
 public:
  PosixPlatform() : text_files_(&profile_), power_(registry_, language_, profile_) {}

  Registry& registry() override { return registry_; }
  ProfileReader& profile() override { return profile_; }
  TextFileReader& text_files() override { return text_files_; }
  Resources& resources() override { return resources_; }
  Module& module() override { return module_; }
  Language& language() override { return language_; }
  Power& power() override { return power_; }
  Collation& collation() override { return collation_; }

 private:
  // Declaration order matters: members are built from top to bottom and destroyed in reverse. The
  // registry, profile reader and language must stay above the text file reader and power members
  // that are constructed from them.
  PosixRegistry registry_;
  PosixProfileReader profile_;
  PosixTextFileReader text_files_;
  PosixResources resources_;
  PosixModule module_;
  PosixLanguage language_;
  PosixPower power_;
  PosixCollation collation_;
};

}  // namespace

std::unique_ptr<Platform> NewPlatform() { return std::make_unique<PosixPlatform>(); }

}  // namespace dezodi::platform
