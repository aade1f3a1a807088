#include "system/user_store.h"

namespace dezodi::cli {

std::string ApplyingUser(const std::string& for_user) { return for_user; }

bool ApplySchemeForUser(Context&, int32_t, const std::string&) {
  throw UsageError(
      "--for-user works on POSIX only; on Windows run dezodi apply as that user, from an "
      "elevated prompt");
}

}  // namespace dezodi::cli
