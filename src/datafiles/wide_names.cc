/*
 * Fills one table with the data files' section names, key names and built-in file names,
 * converting the narrow vocabulary constants to wide strings. The builder runs inside the
 * accessor's static initialiser, and the readers then take names by reference from that one table.
 */
#include "datafiles/wide_names.h"

#include <string>

#include "datafiles/data_file_locator.h"
#include "datafiles/data_file_vocabulary.h"
#include "platform/text.h"

namespace dezodi {
namespace {

using namespace vocabulary;

WideNames MakeWideNames() {
  WideNames names;
  names.function_file_builtin = Widen(kFunctionFileBuiltin);
  names.command_file_builtin = Widen(kCommandFileBuiltin);
  names.default_file_builtin = Widen(kDefaultFileBuiltin);
  names.function_section = Widen(kFunctionSection);
  names.enable_key = Widen(kEnableKey);
  names.type_key = Widen(kTypeKey);
  names.group_key = Widen(kGroupKey);
  names.flag_key = Widen(kFlagKey);
  // The count and label keys are joined from a side and a shared stem, giving "ACCount" for AC.
  // The std::string on the left makes + a concatenation. The stem kCountKey is also widened alone,
  // for count_key.
  names.ac_count_key = Widen(std::string(kAcSide) + kCountKey);
  names.ac_label_key = Widen(std::string(kAcSide) + kLabelKey);
  names.ac_option_key = Widen(kAcOptionKey);
  names.dc_count_key = Widen(std::string(kDcSide) + kCountKey);
  names.dc_label_key = Widen(std::string(kDcSide) + kLabelKey);
  names.dc_option_key = Widen(kDcOptionKey);
  names.command_section = Widen(kCommandSection);
  names.count_key = Widen(kCountKey);
  names.id_key = Widen(kIdKey);
  names.param_key = Widen(kParamKey);
  names.event_key = Widen(kEventKey);
  names.state_key = Widen(kStateKey);
  names.default_section = Widen(kDefaultSection);
  names.os_scheme_key = Widen(kOsSchemeKey);
  names.os_param_key = Widen(kOsParamKey);
  names.scheme_key = Widen(kSchemeKey);
  names.function_name_key = Widen(kFunctionNameKey);
  names.label_section = Widen(kLabelSection);
  names.scheme_section = Widen(kSchemeSection);
  names.end_of_list = Widen(kEndOfList);
  return names;
}

}  // namespace

const WideNames& WideDataFileNames() {
  // Initialisation of a local static is thread-safe, and if widening throws, the next call tries
  // again.
  static const WideNames names = MakeWideNames();
  return names;
}

}  // namespace dezodi
