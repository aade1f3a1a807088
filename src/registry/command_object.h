// One command record inside the library, and the list that owns them: made
// by the command layer, stored and read back by the registry layer.
#ifndef DEZODI_REGISTRY_COMMAND_OBJECT_H_
#define DEZODI_REGISTRY_COMMAND_OBJECT_H_

#include <memory>
#include <vector>

#include "dezodi/dezodi.h"

namespace dezodi {

// A record with a virtual destructor; every field starts at 0.
class CZELCommandObject : public tag_ZELCOMMAND {
 public:
  CZELCommandObject() : tag_ZELCOMMAND{} {}
  virtual ~CZELCommandObject() = default;
};

// The command manager's list: ordered, owning.
using CommandList = std::vector<std::unique_ptr<CZELCommandObject>>;

inline constexpr uint32_t kCommandRecordSize = 36;

}  // namespace dezodi

#endif  // DEZODI_REGISTRY_COMMAND_OBJECT_H_
