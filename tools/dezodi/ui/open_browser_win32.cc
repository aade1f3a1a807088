// The Windows shell opens the address in the default browser.
#include <shellapi.h>
#include <windows.h>

#include <string>

#include "platform/text.h"
#include "ui/ui_command.h"

namespace dezodi::cli::ui {

Browser::~Browser() = default;

bool Browser::Open(const std::string& address, std::string* error) {
  std::wstring wide;
  for (char c : address) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  HINSTANCE result = ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  if (reinterpret_cast<INT_PTR>(result) <= 32) {
    *error = "the Windows shell could not open the address (" +
             std::to_string(reinterpret_cast<INT_PTR>(result)) + ")";
    return false;
  }
  return true;
}

}  // namespace dezodi::cli::ui
