// Applying for another user: `sudo dezodi apply` copies the pending data of
// the user who ran sudo, read from that user's own store, never root's.
#ifndef DEZODI_TOOLS_DEZODI_SYSTEM_USER_STORE_H_
#define DEZODI_TOOLS_DEZODI_SYSTEM_USER_STORE_H_

#include <cstdint>
#include <string>

#include "app/context.h"

namespace dezodi::cli {

// The user whose pending data apply copies: `for_user` when given, else
// the one who ran sudo (SUDO_USER, when running as root); "" for the
// current user. One definition per platform.
std::string ApplyingUser(const std::string& for_user);

// Generates the list from `user`'s values in their own store (which is only
// read) and copies values and list machine-wide. False when reported.
bool ApplySchemeForUser(Context& context, int32_t scheme, const std::string& user);

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_SYSTEM_USER_STORE_H_
