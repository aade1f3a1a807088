// Every part of the library the door's inside uses, named here (the
// overlay aside, which includes the platform seam it sits behind): the
// library's own core to run over a registry of the tool's choosing (the
// function and command managers, the parameter store, the call scope an
// export opens), the registry's layout and the scheme identity, the data
// files' vocabulary and locations, the platform layer's services and text
// helpers, and the .reg codec. No file outside tools/dezodi/core/ includes
// it (scripts/check-includes.sh).
#ifndef DEZODI_TOOLS_DEZODI_CORE_INTERNAL_LIBRARY_H_
#define DEZODI_TOOLS_DEZODI_CORE_INTERNAL_LIBRARY_H_

#include "command/command_manager.h"
#include "datafiles/data_file_locator.h"
#include "datafiles/data_file_vocabulary.h"
#include "datafiles/friendly_name.h"
#include "datafiles/guid_text.h"
#include "frame/export_guard.h"
#include "function/function_manager.h"
#include "platform/common/profile_decoding.h"
#include "platform/common/win_error_text.h"
#include "platform/language.h"
#include "platform/module.h"
#include "platform/platform.h"
#include "platform/power.h"
#include "platform/profile.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/text_file.h"
#include "regfile/reg_file.h"
#include "registry/command_object.h"
#include "registry/registry_paths.h"
#include "registry/scheme_identity.h"
#include "registry/string_value.h"
#include "registry/zel_registry.h"
#ifndef _WIN32
#include "platform/posix/hive_call_scope.h"
#include "platform/posix/language_posix.h"
#include "platform/posix/power_posix.h"
#endif

#endif  // DEZODI_TOOLS_DEZODI_CORE_INTERNAL_LIBRARY_H_
