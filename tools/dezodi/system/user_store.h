// Applying for another user: `sudo dezodi apply` copies the pending data of
// the user who ran sudo, read from that user's own store, never root's.
#ifndef DEZODI_TOOLS_DEZODI_SYSTEM_USER_STORE_H_
#define DEZODI_TOOLS_DEZODI_SYSTEM_USER_STORE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/context.h"
#include "core/function_info.h"

namespace dezodi::cli {

// The user a command acts for: `for_user` when given, else the one who ran
// sudo (SUDO_USER, when running as root); "" for the current user (also
// for `--for-user root` as root). One definition per platform.
std::string ApplyingUser(const std::string& for_user);

// Generates the list from `user`'s values in their own store (which is only
// read) and copies values and list machine-wide. False when reported.
bool ApplySchemeForUser(Context& context, int32_t scheme, const std::string& user);

// The registry a command acting for `user` reads: the machine-wide store,
// and `user`'s per-user store from a private copy (empty when they have
// none), only read: writes stay in memory. Null with *error when their
// store cannot be read.
std::unique_ptr<platform::Registry> OpenUserView(Context& context, const std::string& user,
                                                 std::string* error);

// Stores `values` of `function` in `scheme` in `user`'s own store, or with
// nullopt removes them from it, in a process that runs as `user`, so that
// no file of root's lands in their home. False when it could not (nothing
// of it stored).
bool StoreForUser(Context& context, const std::string& user, const FunctionInfo& function,
                  int32_t scheme, const std::optional<ZELValueArray>& values);

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_SYSTEM_USER_STORE_H_
