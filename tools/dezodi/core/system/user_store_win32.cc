#include "core/core.h"
#include "core/internal/session.h"

namespace dezodi::cli {

std::string ApplyingUser(const std::string& for_user) { return for_user; }

bool ApplySchemeForUser(Context&, int32_t, const std::string&) {
  throw UsageError(
      "--for-user works on POSIX only; on Windows run dezodi apply as that user, from an "
      "elevated prompt");
}

std::unique_ptr<platform::Registry> OpenUserView(Context&, const std::string&, std::string*) {
  throw UsageError(
      "--for-user works on POSIX only; on Windows run dezodi as that user, from an elevated "
      "prompt");
}

bool StoreForUser(Context&, const std::string&, const FunctionInfo&, int32_t,
                  const std::optional<ZELValueArray>&) {
  throw UsageError(
      "--for-user works on POSIX only; on Windows run dezodi as that user, from an elevated "
      "prompt");
}

}  // namespace dezodi::cli
