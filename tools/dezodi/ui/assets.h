// The page's files, compiled into the tool from ui/page/ (so the page
// works with nothing fetched from anywhere else).
#ifndef DEZODI_TOOLS_DEZODI_UI_ASSETS_H_
#define DEZODI_TOOLS_DEZODI_UI_ASSETS_H_

#include <string_view>

namespace dezodi::cli::ui {

struct Asset {
  std::string_view name;  // "index.html", "app.js"
  std::string_view type;  // its Content-Type
  std::string_view body;
};

// The file named `name`, or nullptr.
const Asset* FindAsset(std::string_view name);

}  // namespace dezodi::cli::ui

#endif  // DEZODI_TOOLS_DEZODI_UI_ASSETS_H_
