// Turns a function's "Command<id>" section into command records.
#ifndef DEZODI_COMMAND_COMMAND_DEF_LOADER_H_
#define DEZODI_COMMAND_COMMAND_DEF_LOADER_H_

#include <cstdint>

#include "command/command_object.h"
#include "function/function_object.h"
#include "platform/platform.h"

namespace dezodi {

class CZELCommandDefLoader {
 public:
  explicit CZELCommandDefLoader(platform::Platform& platform);
  virtual ~CZELCommandDefLoader();

  // Appends "Count", then per record Id, Param<k>0, Param<k>1, Event, State,
  // Flag, each read as an integer with default 0.
  void ReadCommandSection(uint32_t id, ZELValueArray& values);

  // Appends one record per entry of the function's section, with the
  // parameter values from GetParameters (BuildCommandsCU: GetParametersCU).
  // Always 1.
  int32_t BuildCommands(IZELFunctionObject& function, int32_t scheme, CommandList& list);
  int32_t BuildCommandsCU(IZELFunctionObject& function, int32_t scheme, CommandList& list);

 private:
  int32_t Build(IZELFunctionObject& function, const ZELValueArray& parameters,
                CommandList& list);

  platform::Platform& platform_;
};

}  // namespace dezodi

#endif  // DEZODI_COMMAND_COMMAND_DEF_LOADER_H_
