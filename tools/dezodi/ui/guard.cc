#include "ui/guard.h"

#include <cctype>
#include <random>
#include <stdexcept>

namespace dezodi::cli::ui {
namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string RandomToken(size_t bytes) {
  // libstdc++ reads the kernel's generator (getrandom) on Linux and rand_s
  // on Windows; either failing throws, and no token is better than a weak one.
  std::random_device device;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  token.reserve(bytes * 2);
  while (token.size() < bytes * 2) {
    unsigned int word = device();
    for (int i = 0; i < 4 && token.size() < bytes * 2; ++i, word >>= 8) {
      token.push_back(kHex[(word >> 4) & 0xf]);
      token.push_back(kHex[word & 0xf]);
    }
  }
  return token;
}

bool SameSecret(std::string_view a, std::string_view b) {
  if (a.size() != b.size() || a.empty()) return false;
  unsigned char differ = 0;
  for (size_t i = 0; i < a.size(); ++i) differ |= static_cast<unsigned char>(a[i] ^ b[i]);
  return differ == 0;
}

bool IsOwnHost(std::string_view host, int port) {
  const std::string suffix = ":" + std::to_string(port);
  if (host.size() <= suffix.size() || host.substr(host.size() - suffix.size()) != suffix)
    return false;
  std::string_view name = host.substr(0, host.size() - suffix.size());
  return name == "127.0.0.1" || name == "[::1]";
}

std::string OriginOf(std::string_view host) { return "http://" + std::string(host); }

bool FromOwnPage(std::string_view origin_header, std::string_view referer_header,
                 std::string_view origin) {
  if (!origin_header.empty()) return origin_header == origin;
  if (referer_header.size() <= origin.size()) return false;
  return referer_header.substr(0, origin.size()) == origin && referer_header[origin.size()] == '/';
}

std::string CookieValue(std::string_view cookie_header, std::string_view name) {
  while (!cookie_header.empty()) {
    size_t end = cookie_header.find(';');
    std::string_view pair = Trimmed(cookie_header.substr(0, end));
    size_t equals = pair.find('=');
    if (equals != std::string_view::npos && Trimmed(pair.substr(0, equals)) == name)
      return std::string(Trimmed(pair.substr(equals + 1)));
    if (end == std::string_view::npos) break;
    cookie_header.remove_prefix(end + 1);
  }
  return std::string();
}

bool IsJsonType(std::string_view content_type) {
  std::string_view type = Trimmed(content_type.substr(0, content_type.find(';')));
  return EqualsIgnoringCase(type, "application/json");
}

}  // namespace dezodi::cli::ui
