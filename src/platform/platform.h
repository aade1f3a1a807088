// The bundle of platform services the library runs on.
#ifndef DEZODI_PLATFORM_PLATFORM_H_
#define DEZODI_PLATFORM_PLATFORM_H_

#include <memory>

#include "platform/call_memo.h"
#include "platform/collation.h"
#include "platform/language.h"
#include "platform/module.h"
#include "platform/power.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/text_file.h"

namespace dezodi::platform {

class Platform {
 public:
  virtual ~Platform() = default;
  virtual Registry& registry() = 0;
  virtual ProfileReader& profile() = 0;
  virtual TextFileReader& text_files() = 0;
  virtual Resources& resources() = 0;
  virtual Module& module() = 0;
  virtual Language& language() = 0;
  virtual Power& power() = 0;
  virtual Collation& collation() = 0;

  // The memo of the call in progress on these services; null outside a
  // call. Set and cleared only by the call's context.
  CallMemo* call_memo() const { return call_memo_; }
  void set_call_memo(CallMemo* memo) { call_memo_ = memo; }

 private:
  CallMemo* call_memo_ = nullptr;
};

// The real services of the platform the library was built for. Defined once
// per backend (posix/platform_posix.cc, win32/platform_win32.cc).
std::unique_ptr<Platform> NewPlatform();

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_PLATFORM_H_
