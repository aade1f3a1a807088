// The data files' names as the profile reader takes them: widened once, at
// first use, and shared by every reader, so no read widens a constant.
#ifndef DEZODI_DATAFILES_WIDE_NAMES_H_
#define DEZODI_DATAFILES_WIDE_NAMES_H_

#include "dezodi/dezodi.h"

namespace dezodi {

// Each the vocabulary's (or the locator's) name of the same meaning.
struct WideNames {
  // Files.
  ZELString function_file_builtin;
  ZELString command_file_builtin;
  ZELString default_file_builtin;
  // Function definitions.
  ZELString function_section;
  ZELString enable_key;
  ZELString type_key;
  ZELString group_key;
  ZELString flag_key;
  ZELString ac_count_key;
  ZELString ac_label_key;
  ZELString ac_option_key;
  ZELString dc_count_key;
  ZELString dc_label_key;
  ZELString dc_option_key;
  // Command definitions.
  ZELString command_section;
  ZELString count_key;
  ZELString id_key;
  ZELString param_key;
  ZELString event_key;
  ZELString state_key;
  // Default values.
  ZELString default_section;
  ZELString os_scheme_key;
  ZELString os_param_key;
  ZELString scheme_key;
  // Strings files.
  ZELString function_name_key;
  ZELString label_section;
  ZELString scheme_section;
  ZELString end_of_list;
};

const WideNames& WideDataFileNames();

}  // namespace dezodi

#endif  // DEZODI_DATAFILES_WIDE_NAMES_H_
