/*
 * Builds platforms for benchmark runs by putting thin wrappers around selected services of the
 * real platform and passing the rest through. The wrappers hold references into the inner
 * platform, which therefore has to be created first and destroyed last.
 */
#include "bench/trace_platform.h"

#include "platform/posix/power_posix.h"

namespace dezodi::bench {
namespace {

// Counts before forwarding, so a read that ends in the default value counts as well.
class CountingProfileReader : public platform::ProfileReader {
 public:
  explicit CountingProfileReader(platform::ProfileReader& inner) : inner_(inner) {}
  uint32_t ReadProfileInt(const ZELString& section, const ZELString& key, int32_t default_value,
                          const ZELString& file) override {
    ++reads;
    return inner_.ReadProfileInt(section, key, default_value, file);
  }
  uint32_t ReadProfileText(const ZELString& section, const ZELString& key,
                           const ZELString& default_text, ZELCHAR* buffer, uint32_t buffer_chars,
                           const ZELString& file) override {
    ++reads;
    return inner_.ReadProfileText(section, key, default_text, buffer, buffer_chars, file);
  }
  uint64_t reads = 0;

 private:
  platform::ProfileReader& inner_;
};

class FixedModule : public platform::Module {
 public:
  FixedModule(platform::Module& inner, ZELString path) : inner_(inner), path_(std::move(path)) {}
  // The requested module name is ignored: every module appears to lie at the fixed path.
  ZELString GetModulePath(const ZELString&) override { return path_; }
  ZELString RemoveFileSpec(const ZELString& path) override { return inner_.RemoveFileSpec(path); }

 private:
  platform::Module& inner_;
  ZELString path_;
};

}  // namespace

// Members are initialized in their declared order, which this relies on: power_ comes last because
// it is given registry_ and *profile_. Using the wrappers there, not the inner services, is what
// makes its own registry and profile calls show up in the trace and the count.
TracePlatform::TracePlatform(const ZELString& library_file, RegistryTrace& trace)
    : inner_(platform::NewPlatform()),
      registry_(inner_->registry(), trace),
      profile_(std::make_unique<CountingProfileReader>(inner_->profile())),
      module_(std::make_unique<FixedModule>(inner_->module(), library_file)),
      power_(std::make_unique<platform::PosixPower>(registry_, inner_->language(), *profile_)) {}

TracePlatform::~TracePlatform() = default;

uint64_t TracePlatform::profile_reads() const {
  // The downcast holds because the constructor is the only place that sets profile_.
  return static_cast<const CountingProfileReader&>(*profile_).reads;
}

void TracePlatform::reset_profile_reads() {
  static_cast<CountingProfileReader&>(*profile_).reads = 0;
}

InProcessPlatform::InProcessPlatform(const ZELString& library_file, bool check_once_per_call)
    : inner_(platform::NewPlatform()),
      module_(std::make_unique<FixedModule>(inner_->module(), library_file)) {
  // Both are set or neither is, since marking_ refers to *checked_. The checked reader stands in
  // for the inner profile reader and is not layered on it.
  if (check_once_per_call) {
    checked_ = std::make_unique<CallCheckedProfileReader>();
    marking_ = std::make_unique<CallMarkingRegistry>(inner_->registry(), *checked_);
  }
}

InProcessPlatform::~InProcessPlatform() = default;

platform::Registry& InProcessPlatform::registry() {
  return marking_ ? *marking_ : inner_->registry();
}

platform::ProfileReader& InProcessPlatform::profile() {
  return checked_ ? static_cast<platform::ProfileReader&>(*checked_) : inner_->profile();
}

}  // namespace dezodi::bench
