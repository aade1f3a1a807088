// The settings page's door checks: which requests may reach the tool at
// all. Pure functions over header values, so each rule is tested alone.
#ifndef DEZODI_TOOLS_DEZODI_UI_GUARD_H_
#define DEZODI_TOOLS_DEZODI_UI_GUARD_H_

#include <string>
#include <string_view>

namespace dezodi::cli::ui {

// A random text of `bytes` bytes from the system's generator, in lower-case
// hexadecimal. Throws std::runtime_error when no random bytes can be had.
std::string RandomToken(size_t bytes);

// Compares in time that depends only on the lengths, so a guess learns
// nothing from how long a refusal takes.
bool SameSecret(std::string_view a, std::string_view b);

// True when `host` (the Host header) names the loopback address the server
// listens on, with its port: "127.0.0.1:PORT" or "[::1]:PORT". Any other
// name, even one that resolves to this machine, is a DNS rebinding risk.
bool IsOwnHost(std::string_view host, int port);

// The page's own origin for a Host that IsOwnHost accepted.
std::string OriginOf(std::string_view host);

// True when a state-changing request comes from the page: its Origin is
// `origin`, or, with no Origin, its Referer lies under `origin`. Neither
// header: false.
bool FromOwnPage(std::string_view origin_header, std::string_view referer_header,
                 std::string_view origin);

// The value of cookie `name` in a Cookie header ("" when absent).
std::string CookieValue(std::string_view cookie_header, std::string_view name);

// True when a Content-Type names JSON (parameters such as charset allowed).
bool IsJsonType(std::string_view content_type);

}  // namespace dezodi::cli::ui

#endif  // DEZODI_TOOLS_DEZODI_UI_GUARD_H_
