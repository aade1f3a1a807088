// Turns a function's "Command<id>" section into command records.
#ifndef DEZODI_COMMAND_COMMAND_DEF_LOADER_H_
#define DEZODI_COMMAND_COMMAND_DEF_LOADER_H_

#include <array>
#include <cstdint>
#include <vector>

#include "datafiles/data_file_locator.h"
#include "datafiles/data_file_vocabulary.h"
#include "datafiles/key_name.h"
#include "function/function_object.h"
#include "platform/platform.h"
#include "registry/command_object.h"

namespace dezodi {

// The most records read from one section, whatever its "Count" claims; far
// above what a stored list can hold (113 records).
inline constexpr int32_t kMaxCommandRecords = vocabulary::kMaxEntries;

class CZELCommandDefLoader {
 public:
  explicit CZELCommandDefLoader(platform::Platform& platform);
  virtual ~CZELCommandDefLoader();

  // Appends "Count", then per record Id, Param<k>0, Param<k>1, Event, State,
  // Flag, each read as an integer with default 0: records 0 up to Count-1
  // (signed; at most kMaxCommandRecords).
  void ReadCommandSection(uint32_t id, ZELValueArray& values);

  // Appends one record per entry of the function's section, with the
  // parameter values from GetParameters (BuildCommandsCU: GetParametersCU).
  // Always 1.
  int32_t BuildCommands(IZELFunctionObject& function, int32_t scheme, CommandList& list);
  int32_t BuildCommandsCU(IZELFunctionObject& function, int32_t scheme, CommandList& list);

 private:
  // The key names of one record in reading order: Id<k>, Param<k>0,
  // Param<k>1, Event<k>, State<k>, Flag<k>.
  using RecordKeys = std::array<ZELString, 6>;

  int32_t Build(const ZELValueArray& definition, const ZELValueArray& parameters,
                CommandList& list);
  // Record k's names are the same in every section: each is made once, when
  // a section first has that many records (at most kMaxCommandRecords).
  const RecordKeys& KeysOfRecord(int32_t k);

  platform::Platform& platform_;
  // Kept from one function (and one call) to the next, so that reading a
  // section allocates nothing once they have grown. The file's name is the
  // call's own; the rooms hold it outside a call.
  DataFileRooms file_rooms_;
  KeyName section_;
  KeyName key_;
  ZELValueArray definition_;
  ZELValueArray parameters_;
  std::vector<RecordKeys> record_keys_;
};

}  // namespace dezodi

#endif  // DEZODI_COMMAND_COMMAND_DEF_LOADER_H_
