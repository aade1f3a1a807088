// The real POSIX platform with three changes, for runs of the exports
// compiled into the benchmark program: registry calls are recorded (also
// those of the scheme friendly names, which the POSIX backend reads from
// the registry), profile reads are counted, and the library's directory is
// a fixture's (the program itself is not beside any data files).
#ifndef DEZODI_BENCH_TRACE_PLATFORM_H_
#define DEZODI_BENCH_TRACE_PLATFORM_H_

#include <memory>

#include "bench/call_checked_profile_reader.h"
#include "bench/registry_trace.h"
#include "platform/platform.h"

namespace dezodi::bench {

class TracePlatform : public platform::Platform {
 public:
  // `library_file`: where the library is taken to lie.
  TracePlatform(const ZELString& library_file, RegistryTrace& trace);
  ~TracePlatform() override;

  platform::Registry& registry() override { return registry_; }
  platform::ProfileReader& profile() override { return *profile_; }
  platform::TextFileReader& text_files() override { return inner_->text_files(); }
  platform::Resources& resources() override { return inner_->resources(); }
  platform::Module& module() override { return *module_; }
  platform::Language& language() override { return inner_->language(); }
  platform::Power& power() override { return *power_; }
  platform::Collation& collation() override { return inner_->collation(); }

  // Profile reads (integer and text) since construction or the last reset.
  uint64_t profile_reads() const;
  void reset_profile_reads();

 private:
  std::unique_ptr<platform::Platform> inner_;
  RecordingRegistry registry_;
  std::unique_ptr<platform::ProfileReader> profile_;
  std::unique_ptr<platform::Module> module_;
  std::unique_ptr<platform::Power> power_;
};

// The real POSIX platform with the library's directory a fixture's, and on
// request the experimental profile reader that checks each file once per
// export call (call_checked_profile_reader.h).
class InProcessPlatform : public platform::Platform {
 public:
  InProcessPlatform(const ZELString& library_file, bool check_once_per_call);
  ~InProcessPlatform() override;

  platform::Registry& registry() override;
  platform::ProfileReader& profile() override;
  platform::TextFileReader& text_files() override { return inner_->text_files(); }
  platform::Resources& resources() override { return inner_->resources(); }
  platform::Module& module() override { return *module_; }
  platform::Language& language() override { return inner_->language(); }
  platform::Power& power() override { return inner_->power(); }
  platform::Collation& collation() override { return inner_->collation(); }

 private:
  std::unique_ptr<platform::Platform> inner_;
  std::unique_ptr<platform::Module> module_;
  std::unique_ptr<CallCheckedProfileReader> checked_;
  std::unique_ptr<platform::Registry> marking_;
};

}  // namespace dezodi::bench

#endif  // DEZODI_BENCH_TRACE_PLATFORM_H_
